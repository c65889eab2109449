-- The inconsistencies of the on-line accounting and package ORVEX_FIS.PKG_INCONSISTENCIA_CONTABIL.
--
-- When the suite's on-line accounting finds inconsistencies it fails with an error whose
-- message holds "CTB_ONLINE" (ERRO_CONTABILIZACAO). Oracle kept the package's record of the
-- inconsistencies through the rollback of the failed statement; PostgreSQL keeps nothing of it,
-- so the record travels in the error's DETAIL (a JSON array) and the module hands it back to
-- GRAVA_INCONSISTENCIA, which writes it into the table. ZERA_INCONSISTENCIA clears the record.
--
-- ORVEX_FIS.INCONSISTENCIA_CONTABILIZACAO is private to each database session: a view over a
-- table keyed by the session, so that one user never lists or deletes another's rows.

CREATE SCHEMA pkg_inconsistencia_contabil;

-- The session's key, the same whatever role the session has set: the package writes as its
-- owner and the user reads as himself.
CREATE TABLE orvex.inconsistencia_contabilizacao_dados (
    sessao          text           NOT NULL DEFAULT orvex.sessao_atual(),
    codigo_empresa  numeric(4),
    data            date,
    chave           varchar(100),
    especie         varchar(30),
    documento       varchar(60),
    descricao_erro  varchar(4000)
);
CREATE INDEX inconsistencia_contabilizacao_sessao
    ON orvex.inconsistencia_contabilizacao_dados (sessao);

CREATE VIEW orvex_fis.inconsistencia_contabilizacao AS
    SELECT codigo_empresa, data, chave, especie, documento, descricao_erro
      FROM orvex.inconsistencia_contabilizacao_dados
     WHERE sessao = orvex.sessao_atual()
    WITH CASCADED CHECK OPTION;

-- Rows of sessions that ended go whenever rows are written.
CREATE FUNCTION orvex.limpa_inconsistencias_encerradas() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    DELETE FROM orvex.inconsistencia_contabilizacao_dados d
     WHERE NOT EXISTS (SELECT 1 FROM pg_stat_get_activity(NULL) a
                        WHERE a.pid = split_part(d.sessao, '@', 1)::int);
    RETURN NULL;
END
$$;

CREATE TRIGGER inconsistencia_contabilizacao_limpa
    AFTER INSERT ON orvex.inconsistencia_contabilizacao_dados
    FOR EACH STATEMENT EXECUTE FUNCTION orvex.limpa_inconsistencias_encerradas();

-- The accounting's failure: the CTB_ONLINE error carrying its inconsistencies, each an object
-- with CODIGO_EMPRESA, DATA (yyyy-mm-dd), CHAVE, ESPECIE, DOCUMENTO and DESCRICAO_ERRO.
CREATE PROCEDURE pkg_inconsistencia_contabil.erro_contabilizacao(p_inconsistencias jsonb)
    LANGUAGE plpgsql
    SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    RAISE EXCEPTION USING
        MESSAGE = 'CTB_ONLINE - Existem inconsistências na contabilização on-line.',
        DETAIL = coalesce(p_inconsistencias, '[]'::jsonb)::text;
END
$$;

-- Writes the record of the failed accounting into the session's inconsistency table and keeps
-- it as the package's record. A record that is not a JSON array of inconsistencies is refused.
CREATE PROCEDURE pkg_inconsistencia_contabil.grava_inconsistencia(p_registro text DEFAULT NULL)
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_registro jsonb;
BEGIN
    IF nullif(btrim(p_registro), '') IS NULL THEN
        v_registro := coalesce(pkg_orvex.le_estado('INCONSISTENCIA_CONTABIL')::jsonb, '[]'::jsonb);
    ELSE
        BEGIN
            v_registro := p_registro::jsonb;
        EXCEPTION WHEN others THEN
            RAISE EXCEPTION 'Registro de inconsistências contábeis inválido.';
        END;
    END IF;
    IF jsonb_typeof(v_registro) <> 'array' THEN
        RAISE EXCEPTION 'Registro de inconsistências contábeis inválido.';
    END IF;
    INSERT INTO orvex.inconsistencia_contabilizacao_dados
           (codigo_empresa, data, chave, especie, documento, descricao_erro)
    SELECT i.codigo_empresa, i.data, i.chave, i.especie, i.documento, i.descricao_erro
      FROM jsonb_to_recordset(v_registro) AS i(codigo_empresa numeric, data date, chave text,
                                               especie text, documento text,
                                               descricao_erro text);
    CALL pkg_orvex.grava_estado('INCONSISTENCIA_CONTABIL', v_registro::text);
END
$$;

-- Clears the package's record.
CREATE PROCEDURE pkg_inconsistencia_contabil.zera_inconsistencia()
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    DELETE FROM orvex.sessao_estado
     WHERE sessao = orvex.sessao_atual() AND nome = 'INCONSISTENCIA_CONTABIL';
END
$$;

REVOKE ALL ON orvex.inconsistencia_contabilizacao_dados FROM PUBLIC;
REVOKE ALL ON orvex.inconsistencia_contabilizacao_dados FROM orvex_user;
REVOKE ALL ON orvex_fis.inconsistencia_contabilizacao FROM orvex_user;
GRANT SELECT, DELETE ON orvex_fis.inconsistencia_contabilizacao TO orvex_user;
REVOKE EXECUTE ON ALL PROCEDURES IN SCHEMA pkg_inconsistencia_contabil FROM PUBLIC;
REVOKE EXECUTE ON FUNCTION orvex.limpa_inconsistencias_encerradas() FROM PUBLIC;
GRANT USAGE ON SCHEMA pkg_inconsistencia_contabil TO orvex_user;
GRANT EXECUTE ON PROCEDURE pkg_inconsistencia_contabil.erro_contabilizacao(jsonb),
    pkg_inconsistencia_contabil.grava_inconsistencia(text),
    pkg_inconsistencia_contabil.zera_inconsistencia() TO orvex_user;
