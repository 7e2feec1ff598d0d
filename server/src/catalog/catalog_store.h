#pragma once
// One catalog per restaurant: the category list as the interface sent it, under a
// single whole-catalog revision (0 with an empty list before the first save).
#include <cstdint>
#include <string>

#include "db/database.h"

namespace velmor::catalog {

struct CatalogCopy {
  std::int64_t revision = 0;
  std::string categories_json = "[]";  // a JSON list, kept exactly as stored
};

CatalogCopy load_catalog(db::Tx& tx, const std::string& restaurant_id);
CatalogCopy load_catalog(db::Database& db, const std::string& restaurant_id);

struct SaveOutcome {
  bool saved = false;
  CatalogCopy current;  // the new copy when saved, the server's copy on a conflict
};

// Stores categories_json as revision base_revision + 1 when the stored revision is
// base_revision; otherwise changes nothing and gives the stored copy.
SaveOutcome save_catalog(db::Database& db, const std::string& restaurant_id, std::int64_t base_revision,
                         const std::string& categories_json, std::int64_t now);
SaveOutcome save_catalog(db::Tx& tx, const std::string& restaurant_id, std::int64_t base_revision,
                         const std::string& categories_json, std::int64_t now);

}  // namespace velmor::catalog
