// Seeding from the template archives (filled in by the seed work).
#include "seed/seed.h"

namespace corvane::seed {

Result<void> ExtractMissing(const std::string&, const std::string&) { return {}; }

}  // namespace corvane::seed
