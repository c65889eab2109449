-- Rights held by the database, whatever client a login uses (the windows, psql...).
--
-- * Every object of the suite belongs to ORVEX_DONO, a role nobody logs in as. A login never
--   owns a table, so it can neither switch row-level security off nor change a policy.
-- * Logins work through membership in ORVEX_USER, which holds the table privileges
--   (db/grants.sql); neither role passes by row-level security (NOBYPASSRLS, db/roles.sql).
-- * Every table that carries a company shows and takes only rows of the companies the
--   login may work in (orvex.empresas_permitidas, the rule of orvex.permissao_empresa).
--   FORCE applies the same to the owner, so the suite's SECURITY DEFINER routines see no more
--   than their caller unless they are written to. Tables of items follow their header.
-- * Master tables without a company (banks, agencies, histories, indexes...) stay readable.
-- * Program rights (db/direitos_programa.sql), the release (db/pkg_bordero_liberacao.sql) and
--   references within a company (db/referencias.sql) are held by triggers and keys.
-- Loaded last: objects the files before made are brought under these rules here.

-- Under row security a condition of the caller may use an index only when its operator is
-- leakproof, and PostgreSQL does not mark the numeric comparisons so: every lookup by key
-- would read the whole table. The keys stay numeric: the module binds its floating-point
-- parameters as numeric, and a key of another type compared with them would lose its index
-- the same way. The comparisons can neither fail nor tell anything but their result, so they
-- are marked here (the catalogue is the database's: this holds for every numeric comparison
-- in this database, and a restore into a new database must run this file again). What the
-- marking lets through is the planner's estimates: see the amounts below and the README.
ALTER FUNCTION pg_catalog.numeric_eq(numeric, numeric) LEAKPROOF;
ALTER FUNCTION pg_catalog.numeric_ne(numeric, numeric) LEAKPROOF;
ALTER FUNCTION pg_catalog.numeric_lt(numeric, numeric) LEAKPROOF;
ALTER FUNCTION pg_catalog.numeric_le(numeric, numeric) LEAKPROOF;
ALTER FUNCTION pg_catalog.numeric_gt(numeric, numeric) LEAKPROOF;
ALTER FUNCTION pg_catalog.numeric_ge(numeric, numeric) LEAKPROOF;
ALTER FUNCTION pg_catalog.numeric_cmp(numeric, numeric) LEAKPROOF;

-- The owner takes the suite's own schemas and what is in them, and nothing else of the
-- database (another application may share it).
DO $$
DECLARE
    r record;
    v_esquemas text[] := ARRAY['orvex', 'orvex_fin', 'orvex_fis', 'orvex_ger', 'pkg_orvex',
                               'pkg_bordero', 'pkg_titulo_receber', 'pkg_conta_contabil',
                               'pkg_erro', 'pkg_inconsistencia_contabil'];
BEGIN
    FOR r IN SELECT n.nspname FROM pg_namespace n WHERE n.nspname = ANY (v_esquemas) LOOP
        EXECUTE format('ALTER SCHEMA %I OWNER TO orvex_dono', r.nspname);
    END LOOP;
    -- Sequences tied to a column follow their table.
    FOR r IN SELECT c.oid::regclass AS nome,
                    CASE c.relkind WHEN 'S' THEN 'SEQUENCE' WHEN 'v' THEN 'VIEW'
                                   WHEN 'm' THEN 'MATERIALIZED VIEW' ELSE 'TABLE' END AS tipo
               FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
              WHERE n.nspname = ANY (v_esquemas)
                AND c.relkind IN ('r', 'p', 'v', 'm', 'S', 'f')
                AND NOT (c.relkind = 'S' AND EXISTS (
                        SELECT 1 FROM pg_depend d
                         WHERE d.classid = 'pg_class'::regclass AND d.objid = c.oid
                           AND d.deptype IN ('a', 'i')))
    LOOP
        EXECUTE format('ALTER %s %s OWNER TO orvex_dono', r.tipo, r.nome);
    END LOOP;
    FOR r IN SELECT p.oid::regprocedure AS nome
               FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
              WHERE n.nspname = ANY (v_esquemas)
    LOOP
        EXECUTE format('ALTER ROUTINE %s OWNER TO orvex_dono', r.nome);
    END LOOP;
END
$$;

-- Objects the owner adds later are read only to logins until granted otherwise.
ALTER DEFAULT PRIVILEGES FOR ROLE orvex_dono IN SCHEMA orvex_fin, orvex_fis, orvex_ger
    GRANT SELECT ON TABLES TO orvex_user;

-- The policies call the rule as the querying role.
GRANT EXECUTE ON FUNCTION orvex.empresas_permitidas() TO orvex_user;

-- Tables with a company. The rule is read once per statement (the subquery), not per row.
DO $$
DECLARE
    t text;
BEGIN
    FOREACH t IN ARRAY ARRAY[
        'orvex_fin.conta_corrente', 'orvex_fin.cheque_pre', 'orvex_fin.custodia_cheque',
        'orvex_fin.custodia_cheque_retorno', 'orvex_fin.parametros',
        'orvex_fin.movimento_bancario', 'orvex_fin.bordero', 'orvex_fin.remessa']
    LOOP
        EXECUTE format('ALTER TABLE %s ENABLE ROW LEVEL SECURITY, FORCE ROW LEVEL SECURITY', t);
        EXECUTE format('CREATE POLICY empresa ON %s '
                       'USING (codigo_empresa = ANY ((SELECT orvex.empresas_permitidas())::numeric[]))', t);
    END LOOP;
END
$$;

-- A title is seen by its company and by the company that holds it; only the holder ties it to
-- a bordereau (its own: the title's key to the bordereau carries the holder), as the bordereau
-- windows pick titles by the holder.
ALTER TABLE orvex_fin.titulo_receber ENABLE ROW LEVEL SECURITY, FORCE ROW LEVEL SECURITY;
CREATE POLICY empresa ON orvex_fin.titulo_receber FOR SELECT
    USING (codigo_empresa = ANY ((SELECT orvex.empresas_permitidas())::numeric[])
           OR codigo_empresa_local = ANY ((SELECT orvex.empresas_permitidas())::numeric[]));
CREATE POLICY detentora ON orvex_fin.titulo_receber FOR UPDATE
    USING (codigo_empresa_local = ANY ((SELECT orvex.empresas_permitidas())::numeric[]));

-- Accounting accounts: a branch works with the accounts of its head company, so those are
-- read too; only the company's own are written.
ALTER TABLE orvex_fis.conta_contabil ENABLE ROW LEVEL SECURITY, FORCE ROW LEVEL SECURITY;
CREATE POLICY empresa ON orvex_fis.conta_contabil
    USING (codigo_empresa = ANY ((SELECT orvex.empresas_permitidas())::numeric[]));
CREATE POLICY filial ON orvex_fis.conta_contabil FOR SELECT
    USING (EXISTS (SELECT 1 FROM orvex_fis.filial f
                    WHERE f.codigo_empresa = conta_contabil.codigo_empresa
                      AND f.codigo_empresa_filial = ANY ((SELECT orvex.empresas_permitidas())::numeric[])));

-- Items: visible and written with their header, which the header's own policy filters.
ALTER TABLE orvex_fin.instrucao_titulo ENABLE ROW LEVEL SECURITY, FORCE ROW LEVEL SECURITY;
CREATE POLICY empresa ON orvex_fin.instrucao_titulo
    USING (EXISTS (SELECT 1 FROM orvex_fin.titulo_receber t
                    WHERE t.sequencial_titulo_receber = instrucao_titulo.sequencial_titulo_receber));

ALTER TABLE orvex_fin.custodia_cheque_item ENABLE ROW LEVEL SECURITY, FORCE ROW LEVEL SECURITY;
CREATE POLICY empresa ON orvex_fin.custodia_cheque_item
    USING (EXISTS (SELECT 1 FROM orvex_fin.custodia_cheque c
                    WHERE c.id_custodia_cheque = custodia_cheque_item.id_custodia_cheque));

ALTER TABLE orvex_fin.custodia_cheque_retorno_item
    ENABLE ROW LEVEL SECURITY, FORCE ROW LEVEL SECURITY;
CREATE POLICY empresa ON orvex_fin.custodia_cheque_retorno_item
    USING (EXISTS (SELECT 1 FROM orvex_fin.custodia_cheque_retorno r
                    WHERE r.id_custodia_cheque_retorno =
                          custodia_cheque_retorno_item.id_custodia_cheque_retorno));

-- Leakproof comparisons let the planner estimate a caller's condition from the statistics of
-- the whole table, other companies' rows included, and EXPLAIN shows the estimate. The amounts
-- of the tables under row security keep no statistics (any gathered before are dropped), so an
-- estimate on an amount tells nothing of another company's values; nothing the windows run
-- filters on an amount.
DO $$
DECLARE
    r record;
BEGIN
    FOR r IN SELECT c.oid::regclass AS tabela, a.attname, a.attnum
               FROM pg_class c
               JOIN pg_namespace n ON n.oid = c.relnamespace
               JOIN pg_attribute a ON a.attrelid = c.oid
              WHERE n.nspname IN ('orvex_fin', 'orvex_fis', 'orvex_ger') AND c.relkind = 'r'
                AND c.relrowsecurity AND a.attnum > 0 AND NOT a.attisdropped
                AND a.atttypid = 'numeric'::regtype AND a.atttypmod >= 4
                AND ((a.atttypmod - 4) & 65535) = 2
    LOOP
        EXECUTE format('ALTER TABLE %s ALTER COLUMN %I SET STATISTICS 0', r.tabela, r.attname);
        DELETE FROM pg_statistic s WHERE s.starelid = r.tabela AND s.staattnum = r.attnum;
    END LOOP;
END
$$;
