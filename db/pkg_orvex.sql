-- Package ORVEX.PKG_ORVEX: the session's current company and the user's rights in the
-- current program. State lives in orvex.sessao_estado under the session's key.

CREATE FUNCTION pkg_orvex.le_estado(p_nome varchar) RETURNS varchar
    LANGUAGE sql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
AS $$
    SELECT valor FROM orvex.sessao_estado
     WHERE sessao = orvex.sessao_atual() AND nome = p_nome
$$;

-- Private to the package: only its own routines write the state.
CREATE PROCEDURE pkg_orvex.grava_estado(p_nome varchar, p_valor varchar)
    LANGUAGE sql SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
AS $$
    INSERT INTO orvex.sessao_estado (nome, valor) VALUES (p_nome, p_valor)
    ON CONFLICT (sessao, nome) DO UPDATE SET valor = excluded.valor
$$;

-- Makes a company the session's current one; it must exist and the user may work in it.
CREATE PROCEDURE pkg_orvex.set_empresa(p_codigo_empresa numeric)
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_empresa orvex_fis.empresa.codigo_empresa%TYPE;
BEGIN
    SELECT codigo_empresa INTO v_empresa FROM orvex_fis.empresa
     WHERE codigo_empresa = p_codigo_empresa;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Empresa % não cadastrada.', coalesce(p_codigo_empresa::text, 'nula');
    END IF;
    IF orvex.permissao_empresa(v_empresa) <> 1 THEN
        RAISE EXCEPTION 'Usuário % sem permissão para a empresa %.', session_user, v_empresa;
    END IF;
    CALL pkg_orvex.grava_estado('EMPRESA', v_empresa::text);
END
$$;

-- The session's current company, null until one is set.
CREATE FUNCTION pkg_orvex.get_empresa() RETURNS numeric
    LANGUAGE sql STABLE
    SET search_path = pg_catalog, pg_temp
AS $$
    SELECT pkg_orvex.le_estado('EMPRESA')::numeric
$$;

-- The program (window) whose rights the get_no_* functions answer for; the host sets it
-- before it opens a window.
CREATE PROCEDURE pkg_orvex.set_programa(p_programa varchar)
    LANGUAGE sql SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
AS $$
    CALL pkg_orvex.grava_estado('PROGRAMA', upper(trim(p_programa)))
$$;

CREATE FUNCTION pkg_orvex.get_programa() RETURNS varchar
    LANGUAGE sql STABLE
    SET search_path = pg_catalog, pg_temp
AS $$
    SELECT pkg_orvex.le_estado('PROGRAMA')
$$;

-- The rights of the session's user in a program: the program's own row, else the user's '*'
-- row, else allowed (null). A user the suite does not know may do nothing; an administrator
-- may do everything. Private to the suite's routines, which ask for the program they belong
-- to whatever program the session has set.
CREATE FUNCTION pkg_orvex.direitos_programa(p_programa varchar, OUT no_insert numeric,
                                            OUT no_update numeric, OUT no_delete numeric)
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_usuario orvex.usuario%ROWTYPE;
BEGIN
    SELECT * INTO v_usuario FROM orvex.usuario
     WHERE usuario = session_user::text AND ativo = 'S';
    IF NOT FOUND THEN
        no_insert := 1; no_update := 1; no_delete := 1;
        RETURN;
    END IF;
    IF v_usuario.administrador = 1 THEN
        no_insert := 0; no_update := 0; no_delete := 0;
        RETURN;
    END IF;
    SELECT p.no_insert, p.no_update, p.no_delete INTO no_insert, no_update, no_delete
      FROM orvex.permissao_programa p
     WHERE p.usuario = v_usuario.usuario
       AND p.programa IN (coalesce(upper(trim(p_programa)), '*'), '*')
     ORDER BY p.programa = '*'
     LIMIT 1;
END
$$;

-- The rights of the session's user in the current program.
CREATE FUNCTION pkg_orvex.direitos(OUT no_insert numeric, OUT no_update numeric,
                                   OUT no_delete numeric)
    LANGUAGE sql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
AS $$
    SELECT * FROM pkg_orvex.direitos_programa(pkg_orvex.get_programa())
$$;

CREATE FUNCTION pkg_orvex.get_no_insert() RETURNS numeric
    LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp
AS $$ SELECT no_insert FROM pkg_orvex.direitos() $$;

CREATE FUNCTION pkg_orvex.get_no_update() RETURNS numeric
    LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp
AS $$ SELECT no_update FROM pkg_orvex.direitos() $$;

CREATE FUNCTION pkg_orvex.get_no_delete() RETURNS numeric
    LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp
AS $$ SELECT no_delete FROM pkg_orvex.direitos() $$;
