-- The credit release of a bordereau (package ORVEX_FIN.PKG_BORDERO): the bank movement of its
-- net value and the undo. Each call is one statement, so the movement and the bordereau's
-- release fields are written, or removed, together or not at all. The bordereau row is locked
-- first, so two releases (or a release and an undo) of the same bordereau run one after the
-- other and the second sees what the first did.
--
-- Money moves on what the database holds, never on what the caller says: the window saves the
-- bordereau before it calls, and the amount, company, account, bank, history and dates are
-- read from the locked row. The caller's login must be allowed to change bordereaux and to
-- work in the bordereau's company.

-- The program whose rights the release asks for, whatever program the session has set.
CREATE FUNCTION pkg_bordero.verifica_direito_liberacao(p_acao text) RETURNS void
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF coalesce((SELECT no_update FROM pkg_orvex.direitos_programa('TF_BORDERO')), 0) = 1 THEN
        RAISE EXCEPTION 'Usuário % sem permissão para % do borderô.', session_user, p_acao;
    END IF;
END
$$;

-- The bordereau, locked; refused when the login may not work in its company. Rows of other
-- companies are not even seen (row-level security), so they read as not found.
CREATE FUNCTION pkg_bordero.bordero_para_liberacao(p_sequencial_bordero numeric)
    RETURNS orvex_fin.bordero
    LANGUAGE plpgsql SECURITY DEFINER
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
    IF orvex.permissao_empresa(v_bordero.codigo_empresa) <> 1 THEN
        RAISE EXCEPTION 'Usuário % sem permissão para a empresa %.', session_user,
            v_bordero.codigo_empresa;
    END IF;
    RETURN v_bordero;
END
$$;

-- Credits the bordereau's stored net value to its stored release account as one movement,
-- dated its stored release date, and keeps the movement's key, the login (upper case, as the
-- suite shows its users) and the server's date and time in the bordereau.
-- P_SEQ_MOVIMENTO_BANCARIO comes back with the new movement's key. A bordereau already
-- released is refused: pressing the button again never makes a second movement. The other
-- arguments are the suite's signature: a company other than the bordereau's is refused, the
-- rest is not used.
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
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_bordero orvex_fin.bordero%ROWTYPE;
BEGIN
    PERFORM pkg_bordero.verifica_direito_liberacao('liberar o crédito');
    v_bordero := pkg_bordero.bordero_para_liberacao(p_sequencial_bordero);
    IF v_bordero.codigo_empresa <> p_codigo_empresa THEN
        RAISE EXCEPTION 'O borderô % não pertence à empresa %!', p_sequencial_bordero,
            p_codigo_empresa;
    END IF;
    IF v_bordero.sequencial_movimento_bancario IS NOT NULL
       OR v_bordero.data_liberacao_usuario IS NOT NULL THEN
        RAISE EXCEPTION 'O crédito do borderô % já foi liberado!', p_sequencial_bordero;
    END IF;
    -- NaN passes "<= 0" (it sorts above every number), so it is named.
    IF v_bordero.valor_liquido IS NULL OR v_bordero.valor_liquido = 'NaN'
       OR v_bordero.valor_liquido <= 0 THEN
        RAISE EXCEPTION 'O Valor Liquído tem que ser maior que zero!';
    END IF;
    IF v_bordero.codigo_banco_movimento IS NULL THEN
        RAISE EXCEPTION 'O Banco (Liberação de Crédito) precisa ser informada! Por Favor Verifique.';
    END IF;
    IF v_bordero.conta_corrente_movimento IS NULL THEN
        RAISE EXCEPTION 'A conta corrente (Liberação de Crédito) precisa ser informada! Por Favor Verifique.';
    END IF;
    IF NOT EXISTS (SELECT 1 FROM orvex_fin.conta_corrente c
                     JOIN orvex_fin.agencia a ON a.sequencial_agencia = c.sequencial_agencia
                    WHERE c.sequencial_conta_corrente = v_bordero.conta_corrente_movimento
                      AND c.codigo_empresa = v_bordero.codigo_empresa
                      AND a.codigo_banco = v_bordero.codigo_banco_movimento) THEN
        RAISE EXCEPTION 'Atenção! Esta conta não pertence a este banco, ou não esta cadastrada no Sistema!';
    END IF;
    IF v_bordero.codigo_historico IS NULL THEN
        RAISE EXCEPTION 'O Histórico precisa ser informado! Por Favor Verifique.';
    END IF;
    IF EXISTS (SELECT 1 FROM orvex_fin.historico_bancario h
                WHERE h.codigo_historico_bancario = v_bordero.codigo_historico
                  AND coalesce(h.gerar_movimento_bancario, 0) = 1) THEN
        RAISE EXCEPTION 'O Histórico Bancário não pode estar marcado que gera movimento bancário! Por Favor Verifique.';
    END IF;
    IF v_bordero.data_liberacao_movimento IS NULL THEN
        RAISE EXCEPTION 'A Data da Liberação precisa ser informada! Por Favor Verifique.';
    END IF;
    IF v_bordero.data_liberacao_movimento < v_bordero.data THEN
        RAISE EXCEPTION 'A Data da Liberação precisa maior ou igual a data do borderô! Por Favor Verifique.';
    END IF;

    INSERT INTO orvex_fin.movimento_bancario
           (codigo_empresa, sequencial_conta_corrente, codigo_historico, data, valor, tipo,
            situacao, documento, codigo_conta_contabil, codigo_objeto_custo)
    VALUES (v_bordero.codigo_empresa, v_bordero.conta_corrente_movimento,
            v_bordero.codigo_historico, v_bordero.data_liberacao_movimento,
            v_bordero.valor_liquido, 'C', 'A', 'BORDERO ' || v_bordero.sequencial_bordero,
            v_bordero.codigo_conta_contabil, v_bordero.codigo_objeto_custo)
    RETURNING sequencial_movimento_bancario INTO p_seq_movimento_bancario;

    UPDATE orvex_fin.bordero
       SET sequencial_movimento_bancario = p_seq_movimento_bancario,
           usuario_liberacao = upper(session_user::text),
           data_liberacao_usuario = localtimestamp(0)
     WHERE sequencial_bordero = v_bordero.sequencial_bordero;
END
$$;

-- Undoes the release: deletes the movement and clears the bordereau's key, user and date,
-- refused while the movement is reconciled. The movement row is locked before its situation
-- is read, so it cannot be reconciled between the check and the delete. The release bank,
-- account, history and date stay in the bordereau. Only a movement of the bordereau's own
-- company is ever deleted.
CREATE FUNCTION pkg_bordero.desfaz_movimento_bancario(p_sequencial_bordero numeric)
    RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_bordero  orvex_fin.bordero%ROWTYPE;
    v_situacao char(1);
    v_empresa  numeric;
BEGIN
    PERFORM pkg_bordero.verifica_direito_liberacao('desfazer a liberação do crédito');
    v_bordero := pkg_bordero.bordero_para_liberacao(p_sequencial_bordero);
    IF v_bordero.sequencial_movimento_bancario IS NOT NULL THEN
        SELECT situacao, codigo_empresa INTO v_situacao, v_empresa
          FROM orvex_fin.movimento_bancario
         WHERE sequencial_movimento_bancario = v_bordero.sequencial_movimento_bancario
           FOR UPDATE;
        IF FOUND AND v_empresa <> v_bordero.codigo_empresa THEN
            RAISE EXCEPTION 'O movimento bancário % não pertence à empresa do borderô %!',
                v_bordero.sequencial_movimento_bancario, p_sequencial_bordero;
        END IF;
        IF v_situacao = 'C' THEN
            RAISE EXCEPTION 'O Movimento Bancário gerado esta Conciliado! Por Favor Verifique.';
        END IF;
    END IF;
    UPDATE orvex_fin.bordero
       SET sequencial_movimento_bancario = NULL,
           usuario_liberacao = NULL,
           data_liberacao_usuario = NULL
     WHERE sequencial_bordero = v_bordero.sequencial_bordero;
    IF v_bordero.sequencial_movimento_bancario IS NOT NULL THEN
        --EXCLUIR O LANÇAMENTO
        DELETE FROM orvex_fin.movimento_bancario
         WHERE sequencial_movimento_bancario = v_bordero.sequencial_movimento_bancario
           AND codigo_empresa = v_bordero.codigo_empresa;
    END IF;
END
$$;

REVOKE EXECUTE ON FUNCTION
    pkg_bordero.verifica_direito_liberacao(text),
    pkg_bordero.bordero_para_liberacao(numeric),
    pkg_bordero.gera_movimento_bancario(numeric, numeric, numeric, numeric, numeric, numeric,
                                        numeric, date, numeric),
    pkg_bordero.desfaz_movimento_bancario(numeric)
    FROM PUBLIC;
GRANT EXECUTE ON FUNCTION
    pkg_bordero.gera_movimento_bancario(numeric, numeric, numeric, numeric, numeric, numeric,
                                        numeric, date, numeric),
    pkg_bordero.desfaz_movimento_bancario(numeric)
    TO orvex_user;
