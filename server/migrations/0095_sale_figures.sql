-- The figures of each kept sale that the overview of the reports sums, read from the
-- record once when it is kept, so a month's overview is a sum over these rows instead
-- of a read of every record. branch_id is '' for a sale without a branch; classes is
-- the bit set of the overview's payment classes the sale's payments have (cash 1, card
-- 2, online 4, meal 8, cari 16); class amounts are negative for refunds.
CREATE TABLE sale_figures (
  restaurant_id TEXT NOT NULL,
  sale_id TEXT NOT NULL,
  sold_at BIGINT NOT NULL,
  branch_id TEXT NOT NULL,
  classes INTEGER NOT NULL,
  refund INTEGER NOT NULL,
  net_minor BIGINT NOT NULL,
  items BIGINT NOT NULL,
  table_name TEXT NOT NULL,
  cash_minor BIGINT NOT NULL,
  card_minor BIGINT NOT NULL,
  online_minor BIGINT NOT NULL,
  meal_minor BIGINT NOT NULL,
  cari_minor BIGINT NOT NULL,
  PRIMARY KEY (restaurant_id, sale_id)
);
-- Covering: a period's sums are read from the index alone.
CREATE INDEX sale_figures_by_time ON sale_figures (restaurant_id, sold_at, branch_id, classes, refund, net_minor, items,
  cash_minor, card_minor, online_minor, meal_minor, cari_minor, table_name);

-- The lines of the sales (refunds have none here) with their share of the discount.
CREATE TABLE sale_figure_lines (
  restaurant_id TEXT NOT NULL,
  sale_id TEXT NOT NULL,
  line_no INTEGER NOT NULL,
  sold_at BIGINT NOT NULL,
  branch_id TEXT NOT NULL,
  classes INTEGER NOT NULL,
  product TEXT NOT NULL,
  category TEXT NOT NULL,
  qty BIGINT NOT NULL,
  net_minor BIGINT NOT NULL,
  PRIMARY KEY (restaurant_id, sale_id, line_no)
);
CREATE INDEX sale_figure_lines_by_time ON sale_figure_lines (restaurant_id, sold_at, branch_id, classes, product,
  category, qty, net_minor);
