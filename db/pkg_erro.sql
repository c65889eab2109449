-- Package ORVEX.PKG_ERRO: the text a user reads for an error the database reported.
-- The server's message depends on its language, so the text is chosen by what does not: the
-- constraint the error names (ORVEX.ERRO_RESTRICAO, the suite's text per constraint, in
-- db/erro_restricao.sql) and its SQLSTATE (ORVEX.ERRO_SQLSTATE, by exact code, then by class).
-- The suite's own messages (RAISE in its packages, SQLSTATE P0001) are written for the user
-- and come back as they are; anything else gets a plain Portuguese text, the raw message
-- staying with the caller for the copy menu.

CREATE SCHEMA pkg_erro;

CREATE TABLE orvex.erro_restricao (
    restricao          varchar(63)   PRIMARY KEY,
    -- a row that breaks the rule (inserted or changed)
    mensagem           varchar(400)  NOT NULL,
    -- foreign keys: removing or changing the row that others depend on
    mensagem_exclusao  varchar(400)
);

-- %COLUNA% stands for the column the server named, when it named one.
CREATE TABLE orvex.erro_sqlstate (
    sqlstate  char(5)       PRIMARY KEY,
    mensagem  varchar(400)  NOT NULL
);

INSERT INTO orvex.erro_sqlstate (sqlstate, mensagem) VALUES
('23505', 'Já existe um registro com estes dados. Verifique os dados informados.'),
('23503', 'O registro faz referência a um cadastro que não existe, ou outros registros dependem dele. Verifique os dados informados.'),
('23502', 'O campo %COLUNA% é de preenchimento obrigatório.'),
('23514', 'Um dos valores informados não é permitido. Verifique os dados informados.'),
('23000', 'Os dados informados não respeitam as regras do cadastro. Verifique os dados informados.'),
('22001', 'O valor informado é maior do que o campo permite.'),
('22003', 'O valor numérico informado é maior do que o campo permite.'),
('22012', 'Divisão por zero.'),
('22007', 'Data ou hora em formato inválido.'),
('22008', 'Data ou hora fora do intervalo permitido.'),
('22P02', 'Valor em formato inválido.'),
('22000', 'Um dos valores informados é inválido.'),
('42501', 'Usuário sem permissão para esta operação.'),
('40P01', 'O registro está em uso por outro usuário. Tente novamente em alguns instantes.'),
('55P03', 'O registro está em uso por outro usuário. Tente novamente em alguns instantes.'),
('40001', 'Outro usuário alterou os mesmos dados ao mesmo tempo. Nada foi gravado; tente novamente.'),
('57014', 'A operação passou do tempo máximo permitido e foi cancelada. Nada foi gravado.'),
('25006', 'Esta consulta não pode alterar dados.'),
('53000', 'O servidor de banco de dados está sem recursos no momento. Tente novamente em alguns instantes.');

-- The user's text for a message raised without a server error behind it: the module's own
-- texts come back as they are, the dataset layer's lost update gets the suite's text; null
-- for an empty message.
CREATE FUNCTION pkg_erro.mensagem_erro(p_mensagem text) RETURNS text
    LANGUAGE sql IMMUTABLE
    SET search_path = pg_catalog, pg_temp
AS $$
    SELECT CASE
        WHEN btrim(coalesce(p_mensagem, '')) = '' THEN NULL
        WHEN btrim(p_mensagem) LIKE 'Update failed%'
            THEN 'O registro foi alterado ou excluído por outro usuário. Consulte-o novamente.'
        ELSE btrim(p_mensagem)
    END
$$;

-- The user's text for an error of the server: its message, SQLSTATE, and the constraint,
-- table and column it named (each may be null).
CREATE FUNCTION pkg_erro.mensagem_erro(p_mensagem text, p_sqlstate text, p_restricao text,
                                       p_tabela text, p_coluna text) RETURNS text
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_mensagem text := btrim(coalesce(p_mensagem, ''));
    v_estado text := upper(btrim(coalesce(p_sqlstate, '')));
    v_texto text;
    v_exclusao text;
    v_referenciada text;
BEGIN
    IF v_mensagem = '' THEN
        RETURN NULL;
    END IF;
    IF v_estado = '' OR v_estado = 'P0001' THEN
        RETURN v_mensagem;
    END IF;

    IF coalesce(p_restricao, '') <> '' THEN
        SELECT r.mensagem, r.mensagem_exclusao INTO v_texto, v_exclusao
          FROM orvex.erro_restricao r
         WHERE r.restricao = p_restricao;
        IF v_texto IS NOT NULL THEN
            IF v_estado = '23503' AND v_exclusao IS NOT NULL THEN
                -- The server names the referenced table only when a row others depend on is
                -- removed or changed; names are never translated.
                SELECT t.relname INTO v_referenciada
                  FROM pg_constraint c JOIN pg_class t ON t.oid = c.confrelid
                                       JOIN pg_class f ON f.oid = c.conrelid
                 WHERE c.conname = p_restricao AND c.contype = 'f'
                   AND (p_tabela IS NULL OR f.relname = p_tabela)
                 LIMIT 1;
                IF v_referenciada IS NOT NULL AND v_referenciada <> coalesce(p_tabela, '')
                   AND replace(replace(v_mensagem, p_restricao, ' '), coalesce(p_tabela, ''), ' ')
                       ~ ('(^|[^[:alnum:]_])' || v_referenciada || '($|[^[:alnum:]_])') THEN
                    RETURN v_exclusao;
                END IF;
            END IF;
            RETURN v_texto;
        END IF;
    END IF;

    SELECT s.mensagem INTO v_texto FROM orvex.erro_sqlstate s WHERE s.sqlstate = v_estado;
    IF v_texto IS NULL THEN
        SELECT s.mensagem INTO v_texto
          FROM orvex.erro_sqlstate s WHERE s.sqlstate = substr(v_estado, 1, 2) || '000';
    END IF;
    IF v_texto IS NOT NULL THEN
        RETURN replace(v_texto, '%COLUNA%', upper(coalesce(nullif(p_coluna, ''), 'informado')));
    END IF;
    RETURN 'O banco de dados não concluiu a operação. Use "Copiar informações técnicas" '
           'para ver o motivo.';
END
$$;

REVOKE ALL ON orvex.erro_restricao, orvex.erro_sqlstate FROM PUBLIC;
REVOKE EXECUTE ON ALL FUNCTIONS IN SCHEMA pkg_erro FROM PUBLIC;
GRANT USAGE ON SCHEMA pkg_erro TO orvex_user;
GRANT EXECUTE ON FUNCTION pkg_erro.mensagem_erro(text) TO orvex_user;
GRANT EXECUTE ON FUNCTION pkg_erro.mensagem_erro(text, text, text, text, text) TO orvex_user;
