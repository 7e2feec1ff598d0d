-- Every closed sale and refund of a restaurant, as the reports read them: body is the
-- sale record's JSON, answered as stored; the columns beside it serve the period lists.
-- sold_at is the business time of the sale in milliseconds (a replay's own time).
CREATE TABLE sales (
  restaurant_id TEXT NOT NULL REFERENCES restaurants (id),
  id TEXT NOT NULL,
  sold_at BIGINT NOT NULL,
  kind TEXT NOT NULL,
  source TEXT NOT NULL,
  branch_id TEXT,
  body TEXT NOT NULL,
  PRIMARY KEY (restaurant_id, id)
);

-- A period's sales in order straight from the index (id breaks ties of one millisecond).
CREATE INDEX sales_by_time ON sales (restaurant_id, sold_at, id);
