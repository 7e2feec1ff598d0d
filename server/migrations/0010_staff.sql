-- Staff PINs: four digits that name the operator at a terminal, one per user and
-- restaurant, unique within the restaurant. pin_key is a keyed hash (server secret)
-- used only to find the holder and to keep PINs unique; pin_hash (Argon2id) verifies.
CREATE TABLE staff_pins (
  restaurant_id TEXT NOT NULL REFERENCES restaurants (id),
  user_id TEXT NOT NULL REFERENCES users (id),
  pin_key TEXT NOT NULL,
  pin_hash TEXT NOT NULL,
  updated_at BIGINT NOT NULL,
  PRIMARY KEY (restaurant_id, user_id)
);
CREATE UNIQUE INDEX staff_pins_key ON staff_pins (restaurant_id, pin_key);
