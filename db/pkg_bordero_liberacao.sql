-- The credit release of a bordereau (package ORVEX_FIN.PKG_BORDERO): the bank movement of its
-- net value and the undo. Each call is one statement, so the movement and the bordereau's
-- release fields are written, or removed, together or not at all. The bordereau row is locked
-- first, so two releases (or a release and an undo) of the same bordereau run one after the
-- other and the second sees what the first did.

-- Credits the net value to the release account as one movement and keeps its key, the login
-- (upper case, as the suite shows its users) and the server's date and time in the bordereau.
-- P_SEQ_MOVIMENTO_BANCARIO comes back with the new movement's key. A bordereau already
-- released is refused: pressing the button again never makes a second movement.
CREATE FUNCTION pkg_bordero.gera_movimento_bancario(
        p_sequencial_bordero         numeric,
        p_codigo_empresa             numeric,
        p_conta_corrente_movimento   numeric,
        p_codigo_historico           numeric,
        p_codigo_conta_contabil      numeric,
        p_codigo_objeto_custo        numeric,
        INOUT p_seq_movimento_bancario numeric,
        p_data_liberacao_movimento   date,
        p_valor_liquido              numeric)
    LANGUAGE plpgsql
    SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_bordero orvex_fin.bordero%ROWTYPE;
BEGIN
    SELECT * INTO v_bordero FROM orvex_fin.bordero
     WHERE sequencial_bordero = p_sequencial_bordero
       FOR UPDATE;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Borderô % não encontrado!', p_sequencial_bordero;
    END IF;
    IF v_bordero.codigo_empresa <> p_codigo_empresa THEN
        RAISE EXCEPTION 'O borderô % não pertence à empresa %!', p_sequencial_bordero,
            p_codigo_empresa;
    END IF;
    IF v_bordero.sequencial_movimento_bancario IS NOT NULL
       OR v_bordero.data_liberacao_usuario IS NOT NULL THEN
        RAISE EXCEPTION 'O crédito do borderô % já foi liberado!', p_sequencial_bordero;
    END IF;
    IF p_conta_corrente_movimento IS NULL THEN
        RAISE EXCEPTION 'A conta corrente (Liberação de Crédito) precisa ser informada! Por Favor Verifique.';
    END IF;
    IF coalesce(p_valor_liquido, 0) <= 0 THEN
        RAISE EXCEPTION 'O Valor Liquído tem que ser maior que zero!';
    END IF;

    INSERT INTO orvex_fin.movimento_bancario
           (codigo_empresa, sequencial_conta_corrente, codigo_historico, data, valor, tipo,
            situacao, documento, codigo_conta_contabil, codigo_objeto_custo)
    VALUES (p_codigo_empresa, p_conta_corrente_movimento, p_codigo_historico,
            p_data_liberacao_movimento, round(p_valor_liquido, 2), 'C', 'A',
            'BORDERO ' || p_sequencial_bordero,
            nullif(p_codigo_conta_contabil, 0), nullif(p_codigo_objeto_custo, 0))
    RETURNING sequencial_movimento_bancario INTO p_seq_movimento_bancario;

    UPDATE orvex_fin.bordero
       SET sequencial_movimento_bancario = p_seq_movimento_bancario,
           usuario_liberacao = upper(session_user::text),
           data_liberacao_usuario = localtimestamp(0)
     WHERE sequencial_bordero = p_sequencial_bordero;
END
$$;

-- Undoes the release: deletes the movement and clears the bordereau's key, user and date,
-- refused while the movement is reconciled. The movement row is locked before its situation
-- is read, so it cannot be reconciled between the check and the delete. The release bank,
-- account, history and date stay in the bordereau.
CREATE FUNCTION pkg_bordero.desfaz_movimento_bancario(p_sequencial_bordero numeric)
    RETURNS void
    LANGUAGE plpgsql
    SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_movimento numeric;
    v_situacao  char(1);
BEGIN
    SELECT sequencial_movimento_bancario INTO v_movimento FROM orvex_fin.bordero
     WHERE sequencial_bordero = p_sequencial_bordero
       FOR UPDATE;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Borderô % não encontrado!', p_sequencial_bordero;
    END IF;
    IF v_movimento IS NOT NULL THEN
        SELECT situacao INTO v_situacao FROM orvex_fin.movimento_bancario
         WHERE sequencial_movimento_bancario = v_movimento
           FOR UPDATE;
        IF v_situacao = 'C' THEN
            RAISE EXCEPTION 'O Movimento Bancário gerado esta Conciliado! Por Favor Verifique.';
        END IF;
    END IF;
    UPDATE orvex_fin.bordero
       SET sequencial_movimento_bancario = NULL,
           usuario_liberacao = NULL,
           data_liberacao_usuario = NULL
     WHERE sequencial_bordero = p_sequencial_bordero;
    IF v_movimento IS NOT NULL THEN
        --EXCLUIR O LANÇAMENTO
        DELETE FROM orvex_fin.movimento_bancario
         WHERE sequencial_movimento_bancario = v_movimento;
    END IF;
END
$$;

GRANT EXECUTE ON FUNCTION
    pkg_bordero.gera_movimento_bancario(numeric, numeric, numeric, numeric, numeric, numeric,
                                        numeric, date, numeric),
    pkg_bordero.desfaz_movimento_bancario(numeric)
    TO orvex_user;
