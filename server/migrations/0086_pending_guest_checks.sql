-- The guest check of each paid table, as the paying device described it, kept once per
-- (restaurant, sale) until the e-invoice book creates it. body is the JSON guestCheck.
CREATE TABLE pending_guest_checks (
  restaurant_id TEXT NOT NULL REFERENCES restaurants (id),
  sale_id TEXT NOT NULL,
  table_name TEXT NOT NULL,
  gross_minor BIGINT NOT NULL,
  body TEXT NOT NULL,
  created_at BIGINT NOT NULL,
  PRIMARY KEY (restaurant_id, sale_id)
);
