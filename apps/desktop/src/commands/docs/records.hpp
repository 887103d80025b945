#pragma once

#include "tv_db/document_reads.hpp"
#include "tv_db/expenses.hpp"

// The records the document and expense commands take. Their readers
// (from_value) check JSON types only; the commands and the stores check and
// clean the values.
namespace commands::docs {

using ListFilter = tv_db::documents::ListFilter;
using ExpenseInput = tv_db::expenses::ExpenseInput;

}  // namespace commands::docs
