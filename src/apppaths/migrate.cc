// Moving data left next to the program by an older version (filled in by the migration work).
#include "apppaths/migrate.h"

namespace corvane::apppaths {

Result<void> MigrateLegacyData() { return {}; }

}  // namespace corvane::apppaths
