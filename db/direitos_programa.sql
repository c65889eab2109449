-- Program rights held by the database: a write on a table that a window writes is refused
-- unless the login's rights in the program that owns the table allow it, whatever program the
-- session has set and whatever client the login uses. The rights are those the windows read
-- (pkg_orvex.direitos_programa: the program's row, else the user's '*' row, else allowed).
--
--   TF_BORDERO                orvex_fin.bordero; tying titles and instructions to bordereaux
--   TF_REMESSACUSTODIACHEQUE  orvex_fin.custodia_cheque, orvex_fin.custodia_cheque_item
--   TF_RETORNOCUSTODIACHEQUE  orvex_fin.custodia_cheque_retorno,
--                             orvex_fin.custodia_cheque_retorno_item
--
-- The suite's own routines (they run as the owner and check what they need themselves) and a
-- database administrator are not asked.

-- Refuses unless the session's user may do one of the operations (I insert, U update,
-- D delete) in the program.
CREATE FUNCTION pkg_orvex.exige_direito(p_programa varchar, p_operacoes text) RETURNS void
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    d record;
    v_operacao text;
BEGIN
    SELECT * INTO d FROM pkg_orvex.direitos_programa(p_programa);
    FOREACH v_operacao IN ARRAY regexp_split_to_array(p_operacoes, '') LOOP
        IF coalesce(CASE v_operacao WHEN 'I' THEN d.no_insert
                                    WHEN 'U' THEN d.no_update
                                    WHEN 'D' THEN d.no_delete END, 0) <> 1 THEN
            RETURN;
        END IF;
    END LOOP;
    RAISE EXCEPTION 'Usuário % sem permissão para % registros do programa %.', session_user,
        CASE left(p_operacoes, 1) WHEN 'I' THEN 'incluir' WHEN 'U' THEN 'alterar'
                                  ELSE 'excluir' END,
        upper(p_programa);
END
$$;

-- A table's writes, once per statement: the program is the trigger's argument.
CREATE FUNCTION orvex.direito_programa_tabela() RETURNS trigger
    LANGUAGE plpgsql
    SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF NOT orvex.manutencao() THEN
        PERFORM pkg_orvex.exige_direito(TG_ARGV[0], left(TG_OP, 1));
    END IF;
    RETURN NULL;
END
$$;

DO $$
DECLARE
    r record;
BEGIN
    FOR r IN SELECT * FROM (VALUES
            ('orvex_fin.bordero', 'TF_BORDERO'),
            ('orvex_fin.custodia_cheque', 'TF_REMESSACUSTODIACHEQUE'),
            ('orvex_fin.custodia_cheque_item', 'TF_REMESSACUSTODIACHEQUE'),
            ('orvex_fin.custodia_cheque_retorno', 'TF_RETORNOCUSTODIACHEQUE'),
            ('orvex_fin.custodia_cheque_retorno_item', 'TF_RETORNOCUSTODIACHEQUE')) t(tabela, programa)
    LOOP
        EXECUTE format('CREATE TRIGGER a_direito BEFORE INSERT OR UPDATE OR DELETE ON %s '
                       'FOR EACH STATEMENT EXECUTE FUNCTION orvex.direito_programa_tabela(%L)',
                       r.tabela, r.programa);
    END LOOP;
END
$$;

-- Tying a title (or an instruction) to a bordereau changes the bordereau: the update right of
-- TF_BORDERO. Untying is also part of deleting a bordereau, so the delete right serves too.
CREATE FUNCTION orvex.direito_vinculo_bordero() RETURNS trigger
    LANGUAGE plpgsql
    SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF NEW.sequencial_bordero IS DISTINCT FROM OLD.sequencial_bordero
       AND NOT orvex.manutencao() THEN
        PERFORM pkg_orvex.exige_direito('TF_BORDERO',
                                        CASE WHEN NEW.sequencial_bordero IS NULL THEN 'UD'
                                             ELSE 'U' END);
    END IF;
    RETURN NEW;
END
$$;

CREATE TRIGGER a_direito BEFORE UPDATE OF sequencial_bordero ON orvex_fin.titulo_receber
    FOR EACH ROW EXECUTE FUNCTION orvex.direito_vinculo_bordero();
CREATE TRIGGER a_direito BEFORE UPDATE OF sequencial_bordero ON orvex_fin.instrucao_titulo
    FOR EACH ROW EXECUTE FUNCTION orvex.direito_vinculo_bordero();

REVOKE EXECUTE ON FUNCTION pkg_orvex.exige_direito(varchar, text),
    orvex.direito_programa_tabela(), orvex.direito_vinculo_bordero() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION pkg_orvex.exige_direito(varchar, text) TO orvex_user;
