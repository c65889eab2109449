-- Package ORVEX.PKG_ERRO: the text a user reads for an error the database reported.
-- Known messages of the server are matched in order against the patterns of
-- ORVEX.ERRO_MENSAGEM (regular expressions over the whole message; \1, \2... in the text stand
-- for the parts the pattern captured). Any other message, the suite's own among them (they
-- are written for the user already), comes back as it is.

CREATE SCHEMA pkg_erro;

CREATE TABLE orvex.erro_mensagem (
    ordem     numeric(4)    PRIMARY KEY,
    padrao    varchar(400)  NOT NULL,
    mensagem  varchar(400)  NOT NULL
);

INSERT INTO orvex.erro_mensagem (ordem, padrao, mensagem) VALUES
(10, '^duplicate key value violates unique constraint "([^"]*)".*$',
     'Já existe um registro com estes dados (restrição \1). Verifique os dados informados.'),
(20, '^update or delete on table "([^"]*)" violates foreign key constraint "([^"]*)" on table "([^"]*)".*$',
     'O registro não pode ser excluído ou alterado: existem registros em \3 que dependem dele.'),
(30, '^insert or update on table "([^"]*)" violates foreign key constraint "([^"]*)".*$',
     'O valor informado não existe no cadastro relacionado (restrição \2).'),
(40, '^null value in column "([^"]*)".*violates not-null constraint.*$',
     'O campo \1 é de preenchimento obrigatório.'),
(50, '^new row for relation "([^"]*)" violates check constraint "([^"]*)".*$',
     'Valor não permitido em \1 (regra \2).'),
(60, '^value too long for type .*$',
     'O valor informado é maior do que o campo permite.'),
(70, '^numeric field overflow.*$',
     'O valor numérico informado é maior do que o campo permite.'),
(80, '^permission denied.*$',
     'Usuário sem permissão para esta operação.'),
(90, '^(deadlock detected|could not obtain lock|canceling statement due to lock timeout).*$',
     'O registro está em uso por outro usuário. Tente novamente em alguns instantes.'),
(100, '^division by zero.*$',
     'Divisão por zero.'),
(110, '^(invalid input syntax for type|date/time field value out of range|invalid input value).*$',
     'Valor em formato inválido.'),
(120, '^Update failed.*$',
     'O registro foi alterado ou excluído por outro usuário. Consulte-o novamente.');

-- The user's text for a raw message; null for an empty one.
CREATE FUNCTION pkg_erro.mensagem_erro(p_mensagem text) RETURNS text
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_mensagem text := btrim(coalesce(p_mensagem, ''));
    r record;
BEGIN
    IF v_mensagem = '' THEN
        RETURN NULL;
    END IF;
    FOR r IN SELECT padrao, mensagem FROM orvex.erro_mensagem ORDER BY ordem LOOP
        IF v_mensagem ~ r.padrao THEN
            RETURN regexp_replace(v_mensagem, r.padrao, r.mensagem);
        END IF;
    END LOOP;
    RETURN v_mensagem;
END
$$;

REVOKE ALL ON orvex.erro_mensagem FROM PUBLIC;
REVOKE EXECUTE ON ALL FUNCTIONS IN SCHEMA pkg_erro FROM PUBLIC;
GRANT USAGE ON SCHEMA pkg_erro TO orvex_user;
GRANT EXECUTE ON FUNCTION pkg_erro.mensagem_erro(text) TO orvex_user;
