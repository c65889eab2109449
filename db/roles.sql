-- ORVEX_USER holds every privilege of the suite. Oracle enabled it with a password
-- (SET ROLE ... IDENTIFIED BY); here membership is what lets a login use it, so no
-- password exists anywhere. Roles belong to the cluster, so they are made only once.
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'orvex_user') THEN
        CREATE ROLE orvex_user NOLOGIN;
    END IF;
END
$$;
