-- The suite's database, as far as the module and its host use it, on PostgreSQL.
-- Loaded by scripts/with-pg (psql, from this folder) into the template database.
-- Oracle owners become schemas (ORVEX, ORVEX_FIN, ORVEX_FIS, ORVEX_GER); each PL/SQL package
-- becomes a schema of the same name holding its routines (ORVEX.PKG_ORVEX.SET_EMPRESA is
-- pkg_orvex.set_empresa). There is no DUAL: ported statements simply drop FROM DUAL.
\set ON_ERROR_STOP on
SET client_min_messages = warning;

\ir roles.sql
\ir schemas.sql
\ir cadastro.sql
\ir session.sql
\ir pkg_orvex.sql
\ir custodia.sql
\ir bordero.sql
\ir pkg_bordero.sql
\ir pkg_bordero_liberacao.sql
\ir grants.sql
\ir demo.sql
\ir demo_bordero.sql
\ir pkg_erro.sql
\ir erro_restricao.sql
\ir inconsistencia_contabil.sql
\ir referencias.sql
\ir direitos_programa.sql
\ir direitos.sql
