-- Who may read and who may change the catalogue on a shared PostgreSQL server.
-- Run once, after schema-postgresql.sql, as a superuser in the catalogue's
-- database (sudo -u postgres psql -d torvenna -v ON_ERROR_STOP=1 -f roles-postgresql.sql);
-- running it again changes nothing.
--
--   torvenna_owner    owns the database and the table; never granted to a clerk
--                     and cannot log in: the administrator works as postgres.
--   torvenna_readers  may connect and read the catalogue.
--   torvenna_writers  may also add, change and delete entries.
--
-- Each person then gets a login of their own in one group:
--   sudo -u postgres createuser --pwprompt --role=torvenna_writers wang
-- The login that created the table (torvenna in the README) loses every right
-- to it: its password may be known to every workstation.

DO $$
BEGIN
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'torvenna_owner') THEN
    CREATE ROLE torvenna_owner NOLOGIN;
  END IF;
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'torvenna_readers') THEN
    CREATE ROLE torvenna_readers NOLOGIN;
  END IF;
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'torvenna_writers') THEN
    CREATE ROLE torvenna_writers NOLOGIN;
  END IF;
END
$$;

GRANT torvenna_readers TO torvenna_writers;

-- The owner of the database may drop its tables and grant its rights.
DO $$
BEGIN
  EXECUTE format('ALTER DATABASE %I OWNER TO torvenna_owner', current_database());
  EXECUTE format('REVOKE ALL ON DATABASE %I FROM PUBLIC', current_database());
  EXECUTE format('GRANT CONNECT, TEMPORARY ON DATABASE %I TO torvenna_readers',
                 current_database());
END
$$;

-- The key's sequence belongs to its column and follows the table.
ALTER TABLE law_regulations OWNER TO torvenna_owner;
REVOKE ALL ON TABLE law_regulations FROM PUBLIC;
GRANT SELECT ON TABLE law_regulations TO torvenna_readers;
GRANT INSERT, UPDATE, DELETE ON TABLE law_regulations TO torvenna_writers;
DO $$
BEGIN
  EXECUTE format('GRANT USAGE ON SEQUENCE %s TO torvenna_writers',
                 pg_get_serial_sequence('law_regulations', 'id'));
END
$$;
