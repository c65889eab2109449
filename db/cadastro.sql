-- Companies, configuration, users and their rights.

-- The group's companies; LOGOTIPO is the bitmap (BMP) printed on reports.
CREATE TABLE orvex_fis.empresa (
    codigo_empresa  numeric(4)  PRIMARY KEY,
    razao_social    varchar(60) NOT NULL,
    nome_fantasia   varchar(60),
    cgc             varchar(14),  -- CNPJ, digits only
    cidade          varchar(60),
    uf              char(2),
    logotipo        bytea
);

-- The suite's configuration: one row, one column per setting.
CREATE TABLE orvex.config_orvex (
    id                      numeric(1)  DEFAULT 1 PRIMARY KEY CHECK (id = 1),
    nome_sistema            varchar(60) NOT NULL,
    versao                  varchar(20),
    plano_contas_unificado  numeric(1)  DEFAULT 0 NOT NULL  -- 1: one chart of accounts
);

-- Users of the suite, by database login name (as session_user reports it).
-- An administrator sees every company and has every right.
CREATE TABLE orvex.usuario (
    usuario        varchar(63) PRIMARY KEY,
    nome           varchar(60) NOT NULL,
    administrador  numeric(1)  DEFAULT 0 NOT NULL CHECK (administrador IN (0, 1)),
    ativo          char(1)     DEFAULT 'S' NOT NULL CHECK (ativo IN ('S', 'N'))
);

-- Companies a user may work in.
CREATE TABLE orvex.usuario_empresa (
    usuario         varchar(63) REFERENCES orvex.usuario ON DELETE CASCADE,
    codigo_empresa  numeric(4)  REFERENCES orvex_fis.empresa,
    PRIMARY KEY (usuario, codigo_empresa)
);

-- What a user may not do in a program (window): 1 denies, anything else allows.
-- The program '*' holds the user's rights in programs without a row of their own.
CREATE TABLE orvex.permissao_programa (
    usuario    varchar(63) REFERENCES orvex.usuario ON DELETE CASCADE,
    programa   varchar(60),
    no_insert  numeric(1) DEFAULT 0 NOT NULL,
    no_update  numeric(1) DEFAULT 0 NOT NULL,
    no_delete  numeric(1) DEFAULT 0 NOT NULL,
    PRIMARY KEY (usuario, programa),
    CHECK (programa = upper(programa))
);

-- Customers (the issuers of post-dated cheques among them).
CREATE TABLE orvex_ger.cliente (
    codigo_cliente  numeric(10) PRIMARY KEY,
    razao_social    varchar(60) NOT NULL,
    tipo_pessoa     char(1)     NOT NULL CHECK (tipo_pessoa IN ('F', 'J')),  -- J: company
    cgc             varchar(14),  -- CPF (11 digits) or CNPJ (14 digits)
    cidade          varchar(60),
    uf              char(2)
);

-- The companies the session's login may work in: every company for an administrator, those
-- of ORVEX.USUARIO_EMPRESA for any other active user, none for a login the suite does not know.
-- The login is session_user, never the role the session has set.
-- PL/pgSQL keeps its plan for the session: the row policies ask for it in every statement.
CREATE FUNCTION orvex.empresas_permitidas() RETURNS numeric[]
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    RETURN (SELECT coalesce(array_agg(e.codigo_empresa), '{}')
              FROM orvex_fis.empresa e
             WHERE EXISTS (
                SELECT 1 FROM orvex.usuario u
                 WHERE u.usuario = session_user::text
                   AND u.ativo = 'S'
                   AND (u.administrador = 1
                        OR EXISTS (SELECT 1 FROM orvex.usuario_empresa ue
                                    WHERE ue.usuario = u.usuario
                                      AND ue.codigo_empresa = e.codigo_empresa))));
END
$$;

-- 1 when the session's user may work in the company, else 0.
CREATE FUNCTION orvex.permissao_empresa(p_codigo_empresa numeric) RETURNS numeric
    LANGUAGE sql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
AS $$
    SELECT CASE WHEN p_codigo_empresa = ANY (orvex.empresas_permitidas()) THEN 1 ELSE 0 END
$$;

-- True while the statement runs as the suite's owner (inside the suite's SECURITY DEFINER
-- routines) or as a superuser maintaining the data; the rules of what users may change do not
-- apply to them. A login never has the owner's role (nobody is its member).
CREATE FUNCTION orvex.manutencao() RETURNS boolean
    LANGUAGE sql STABLE
    SET search_path = pg_catalog, pg_temp
AS $$
    SELECT current_user = 'orvex_dono'
           OR coalesce((SELECT r.rolsuper FROM pg_roles r WHERE r.rolname = current_user), false)
$$;

-- The session's national-language settings. Dates travel in ISO form, and a date typed as
-- text (31/01/2024) is read day first, as the Brazilian Oracle sessions did.
CREATE PROCEDURE orvex.set_nls_parameters()
    LANGUAGE plpgsql
AS $$
BEGIN
    PERFORM set_config('DateStyle', 'ISO, DMY', false);
END
$$;
