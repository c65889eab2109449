-- ORVEX_USER holds every privilege of the suite. Oracle enabled it with a password
-- (SET ROLE ... IDENTIFIED BY); PostgreSQL has no password-protected role, so membership is
-- what lets a login use it and no password exists anywhere. What a member may see and do is
-- held by the database itself (db/direitos.sql): the suite's objects belong to ORVEX_DONO, a
-- role nobody logs in as, and no role of the suite passes by row-level security.
-- Roles belong to the cluster, so they are made only once; their attributes are set again
-- on every load, so an older cluster is brought in line.
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'orvex_user') THEN
        CREATE ROLE orvex_user NOLOGIN;
    END IF;
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'orvex_dono') THEN
        CREATE ROLE orvex_dono NOLOGIN;
    END IF;
END
$$;
ALTER ROLE orvex_user NOLOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOBYPASSRLS;
ALTER ROLE orvex_dono NOLOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOBYPASSRLS;
-- The owner keys each session by its backend's start time (orvex.sessao_atual), whoever the
-- session's login is.
GRANT pg_read_all_stats TO orvex_dono;
