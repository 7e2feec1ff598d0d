-- One catalog per restaurant: the category list as the interface sent it (JSON text)
-- under a single whole-catalog revision. No row means revision 0 with an empty list.
CREATE TABLE catalogs (
  restaurant_id TEXT PRIMARY KEY REFERENCES restaurants (id),
  revision BIGINT NOT NULL,
  categories TEXT NOT NULL,
  updated_at BIGINT NOT NULL
);
