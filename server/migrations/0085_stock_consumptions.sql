-- What each sale used up, as the selling device described it: kept once per
-- (restaurant, sale) for the stock book, which applies the lines to its cards later.
-- Nothing here changes a catalog's count stock. lines is a JSON list; applied_at stays
-- NULL until the stock book has taken the sale.
CREATE TABLE stock_consumptions (
  restaurant_id TEXT NOT NULL REFERENCES restaurants (id),
  sale_id TEXT NOT NULL,
  ref TEXT NOT NULL,
  lines TEXT NOT NULL,
  created_at BIGINT NOT NULL,
  applied_at BIGINT,
  PRIMARY KEY (restaurant_id, sale_id)
);
