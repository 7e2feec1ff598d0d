-- Delivery orders of a restaurant. The order is kept as the JSON the interface or the
-- platform sent (platform dialect), with the fields the server decides (velmorPosId,
-- status, statusText) written into it; the columns beside it serve the lists.
CREATE TABLE packages (
  restaurant_id TEXT NOT NULL REFERENCES restaurants (id),
  id TEXT NOT NULL,
  velmor_pos_id TEXT NOT NULL UNIQUE,
  order_date BIGINT NOT NULL,
  status INTEGER NOT NULL,
  body TEXT NOT NULL,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL,
  PRIMARY KEY (restaurant_id, id)
);

CREATE INDEX packages_by_date ON packages (restaurant_id, order_date);
CREATE INDEX packages_by_status ON packages (restaurant_id, status, updated_at);
