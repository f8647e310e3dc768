// The food catalogue as a CSV table for a spreadsheet, in the columns the import reads back.
#pragma once

#include <string>
#include <vector>

#include "models/food.h"

namespace corvane::import {

// UTF-8 (with a byte order mark, so spreadsheets take it as UTF-8), comma-separated, a header row of
// the import's field keys after "id", one row per food; every field quoted as needed.
std::string FoodsToCsv(const std::vector<models::FoodItem>& foods);

}  // namespace corvane::import
