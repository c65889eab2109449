-- ORVEX_USER may use the suite's data; the session's own tables and the package's private
-- routines stay with the owner and are reached only through the view and package routines.
-- Sequences give keys (nextval) but cannot be set back (no UPDATE, so no setval).
GRANT USAGE ON SCHEMA orvex, orvex_fin, orvex_fis, orvex_ger, pkg_orvex TO orvex_user;

GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA orvex_fin, orvex_fis, orvex_ger
    TO orvex_user;
GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA orvex_fin, orvex_fis, orvex_ger
    TO orvex_user;
GRANT SELECT ON orvex.config_orvex, orvex.usuario, orvex.usuario_empresa,
    orvex.permissao_programa TO orvex_user;
GRANT SELECT, INSERT, UPDATE, DELETE ON orvex.orvex_session TO orvex_user;

REVOKE EXECUTE ON ALL FUNCTIONS IN SCHEMA orvex, pkg_orvex FROM PUBLIC;
REVOKE EXECUTE ON ALL PROCEDURES IN SCHEMA orvex, pkg_orvex FROM PUBLIC;
GRANT EXECUTE ON FUNCTION orvex.sessao_atual() TO PUBLIC;
GRANT EXECUTE ON FUNCTION orvex.permissao_empresa(numeric) TO orvex_user;
GRANT EXECUTE ON PROCEDURE orvex.set_nls_parameters() TO orvex_user;
GRANT EXECUTE ON FUNCTION pkg_orvex.le_estado(varchar), pkg_orvex.get_empresa(),
    pkg_orvex.get_programa(), pkg_orvex.direitos(), pkg_orvex.get_no_insert(),
    pkg_orvex.get_no_update(), pkg_orvex.get_no_delete() TO orvex_user;
GRANT EXECUTE ON PROCEDURE pkg_orvex.set_empresa(numeric), pkg_orvex.set_programa(varchar)
    TO orvex_user;

-- Objects added later by the same owner are granted the same way.
ALTER DEFAULT PRIVILEGES IN SCHEMA orvex_fin, orvex_fis, orvex_ger
    GRANT SELECT, INSERT, UPDATE, DELETE ON TABLES TO orvex_user;
ALTER DEFAULT PRIVILEGES IN SCHEMA orvex_fin, orvex_fis, orvex_ger
    GRANT USAGE, SELECT ON SEQUENCES TO orvex_user;
