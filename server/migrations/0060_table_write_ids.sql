-- The id the interface gave the write that made a table's current revision: a device whose
-- answer was lost finds its own write by it, where the ticket alone could be another
-- device's identical change. NULL for rows written without one.
ALTER TABLE table_tickets ADD COLUMN write_id TEXT;
