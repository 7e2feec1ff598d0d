-- Status changes of platform orders on their way to the platform. A change writes its
-- forward in its own transaction; a worker sends each order's forwards in status order
-- (statuses only move forward) until the platform acknowledges or refuses them.
CREATE TABLE package_forwards (
  restaurant_id TEXT NOT NULL,
  package_id TEXT NOT NULL,
  status INTEGER NOT NULL,
  rejection_reason TEXT,
  created_at BIGINT NOT NULL,
  attempts INTEGER NOT NULL,
  next_attempt_at BIGINT NOT NULL,
  claimed_by TEXT,
  claimed_until BIGINT,
  done_at BIGINT,
  refusal TEXT,
  PRIMARY KEY (restaurant_id, package_id, status)
);

CREATE INDEX package_forwards_waiting ON package_forwards (done_at, next_attempt_at);

-- What the stand-in platform took, once per order and status.
CREATE TABLE platform_stand_in_received (
  key TEXT PRIMARY KEY,
  restaurant_id TEXT NOT NULL,
  package_id TEXT NOT NULL,
  status INTEGER NOT NULL,
  rejection_reason TEXT,
  received_at BIGINT NOT NULL,
  position INTEGER NOT NULL
);

-- Consumption lines sent with a manual order, recorded when it is delivered.
ALTER TABLE packages ADD COLUMN stock_lines TEXT;
