-- Who changed what: every insert, update and delete of the catalogue leaves a
-- row in law_regulations_history with the login, the time, the kind of change
-- and the row before and after it. Run after roles-postgresql.sql, as a
-- superuser in the catalogue's database
-- (sudo -u postgres psql -d torvenna -v ON_ERROR_STOP=1 -f history-postgresql.sql);
-- running it again changes nothing. The clerks can neither read nor change
-- the history: only the trigger writes it, with its owner's rights.
--
-- The changes to one entry, newest first:
--   SELECT changed_at, login, kind, old_row, new_row
--     FROM law_regulations_history WHERE entry_id = 42 ORDER BY change_id DESC;

CREATE TABLE IF NOT EXISTS law_regulations_history (
  change_id bigserial PRIMARY KEY,
  changed_at timestamptz NOT NULL DEFAULT now(),
  login name NOT NULL DEFAULT session_user,
  kind varchar(6) NOT NULL CHECK (kind IN ('INSERT', 'UPDATE', 'DELETE')),
  entry_id integer NOT NULL,
  old_row jsonb,
  new_row jsonb
);
CREATE INDEX IF NOT EXISTS law_regulations_history_entry
  ON law_regulations_history (entry_id, change_id);
ALTER TABLE law_regulations_history OWNER TO torvenna_owner;
REVOKE ALL ON TABLE law_regulations_history FROM PUBLIC;

-- session_user is the login that connected; inside this function current_user
-- is its owner.
CREATE OR REPLACE FUNCTION law_regulations_record_change() RETURNS trigger
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, public
AS $$
BEGIN
  INSERT INTO law_regulations_history (login, kind, entry_id, old_row, new_row)
  VALUES (session_user, TG_OP,
          CASE WHEN TG_OP = 'DELETE' THEN OLD.id ELSE NEW.id END,
          CASE WHEN TG_OP = 'INSERT' THEN NULL ELSE to_jsonb(OLD) END,
          CASE WHEN TG_OP = 'DELETE' THEN NULL ELSE to_jsonb(NEW) END);
  RETURN NULL;
END
$$;
ALTER FUNCTION law_regulations_record_change() OWNER TO torvenna_owner;
REVOKE ALL ON FUNCTION law_regulations_record_change() FROM PUBLIC;

CREATE OR REPLACE TRIGGER law_regulations_history
  AFTER INSERT OR UPDATE OR DELETE ON law_regulations
  FOR EACH ROW EXECUTE FUNCTION law_regulations_record_change();
