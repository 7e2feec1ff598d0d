#pragma once
#include <string>
#include <vector>

#include "db/database.h"

namespace velmor::db {

// Applies every not yet applied "NNNN_name.sql" file of dir in name order, each in
// its own transaction, and records it in schema_migrations. Gives the names applied.
std::vector<std::string> apply_migrations(Database& db, const std::string& dir);

// The folder the build knows; VELMOR_MIGRATIONS_DIR overrides it for installed copies.
std::string default_migrations_dir();

}  // namespace velmor::db
