-- The credit release of a bordereau (package ORVEX_FIN.PKG_BORDERO): the bank movement of its
-- net value and the undo. Each call is one statement, so the movement and the bordereau's
-- release fields are written, or removed, together or not at all. The bordereau row is locked
-- first, so two releases (or a release and an undo) of the same bordereau run one after the
-- other and the second sees what the first did.
--
-- Money moves on what the database holds, never on what the caller says: the window saves the
-- bordereau before it calls, and the amount, company, account, bank, history and dates are
-- read from the locked row, the gross value checked against its titles. The caller's login must
-- be allowed to change bordereaux and to work in the bordereau's company. Only these two
-- routines write the bank ledger and a bordereau's release (its movement, user and date), and
-- no title enters or leaves a released bordereau (the triggers at the end of this file).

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

-- An amount as the users read it (1.234,50).
CREATE FUNCTION pkg_bordero.valor_texto(p_valor numeric) RETURNS text
    LANGUAGE sql IMMUTABLE
    SET search_path = pg_catalog, pg_temp
AS $$
    SELECT coalesce(translate(to_char(p_valor, 'FM999,999,999,999,990.00'), ',.', '.,'), 'nulo')
$$;

-- Credits the bordereau's stored net value to its stored release account as one movement,
-- dated its stored release date, and keeps the movement's key, the login (upper case, as the
-- suite shows its users) and the server's date and time in the bordereau.
-- P_SEQ_MOVIMENTO_BANCARIO comes back with the new movement's key. A bordereau already
-- released is refused: pressing the button again never makes a second movement. The stored
-- gross value must be the sum of the bordereau's titles, as the window's total reads it, and
-- the net value a part of it: the interest comes from the client's formulas, so this bound is
-- what the server can hold. The other arguments are the suite's signature: a company other
-- than the bordereau's (or none) is refused, the rest is not used.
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
    v_total   numeric;
    v_qtde    numeric;
BEGIN
    PERFORM pkg_bordero.verifica_direito_liberacao('liberar o crédito');
    v_bordero := pkg_bordero.bordero_para_liberacao(p_sequencial_bordero);
    IF p_codigo_empresa IS NULL THEN
        RAISE EXCEPTION 'A empresa do borderô % precisa ser informada!', p_sequencial_bordero;
    END IF;
    IF v_bordero.codigo_empresa <> p_codigo_empresa THEN
        RAISE EXCEPTION 'O borderô % não pertence à empresa %!', p_sequencial_bordero,
            p_codigo_empresa;
    END IF;
    IF v_bordero.sequencial_movimento_bancario IS NOT NULL
       OR v_bordero.data_liberacao_usuario IS NOT NULL THEN
        RAISE EXCEPTION 'O crédito do borderô % já foi liberado!', p_sequencial_bordero;
    END IF;
    -- The titles as the window totals them. They cannot leave meanwhile: untying one waits
    -- for the bordereau row locked above.
    SELECT /*PRG# 3470*/ SUM(VALOR) VALOR_TOTAL, COUNT(1) QTDE INTO v_total, v_qtde
      FROM ORVEX_FIN.V_TITULO_RECEBER
     WHERE SEQUENCIAL_BORDERO = v_bordero.sequencial_bordero;
    IF v_qtde = 0 THEN
        RAISE EXCEPTION 'O borderô % não tem títulos! Por Favor Verifique.', p_sequencial_bordero;
    END IF;
    IF v_bordero.valor_bruto IS DISTINCT FROM v_total THEN
        RAISE EXCEPTION 'O Valor Bruto do borderô % (%) não confere com a soma dos seus títulos (%)! Por Favor Verifique.',
            p_sequencial_bordero, pkg_bordero.valor_texto(v_bordero.valor_bruto),
            pkg_bordero.valor_texto(v_total);
    END IF;
    -- NaN passes "<= 0" (it sorts above every number), so it is named.
    IF v_bordero.valor_liquido IS NULL OR v_bordero.valor_liquido = 'NaN'
       OR v_bordero.valor_liquido <= 0 THEN
        RAISE EXCEPTION 'O Valor Liquído tem que ser maior que zero!';
    END IF;
    IF v_bordero.valor_liquido > v_total THEN
        RAISE EXCEPTION 'O Valor Líquido (%) não pode ser maior que o Valor Bruto (%) do borderô! Por Favor Verifique.',
            pkg_bordero.valor_texto(v_bordero.valor_liquido), pkg_bordero.valor_texto(v_total);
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

-- The release of a bordereau (its movement, user and date) changes only through the two routines
-- above. The window writes these columns back as it read them with every save: a value written
-- again is no change. A released bordereau is not deleted before its release is undone.
CREATE FUNCTION pkg_bordero.protege_liberacao() RETURNS trigger
    LANGUAGE plpgsql
    SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF orvex.manutencao() THEN
        RETURN CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END;
    END IF;
    IF TG_OP = 'DELETE' THEN
        IF OLD.sequencial_movimento_bancario IS NOT NULL
           OR OLD.data_liberacao_usuario IS NOT NULL THEN
            RAISE EXCEPTION 'O crédito do borderô % foi liberado: desfaça a liberação antes de excluí-lo.',
                OLD.sequencial_bordero;
        END IF;
        RETURN OLD;
    END IF;
    IF (NEW.sequencial_movimento_bancario, NEW.usuario_liberacao, NEW.data_liberacao_usuario)
       IS DISTINCT FROM
       (CASE WHEN TG_OP = 'UPDATE' THEN OLD.sequencial_movimento_bancario END,
        CASE WHEN TG_OP = 'UPDATE' THEN OLD.usuario_liberacao END,
        CASE WHEN TG_OP = 'UPDATE' THEN OLD.data_liberacao_usuario END) THEN
        RAISE EXCEPTION 'A liberação do crédito do borderô % só muda por "Liberação Crédito" e "Desfazer Liberação".',
            NEW.sequencial_bordero;
    END IF;
    RETURN NEW;
END
$$;

CREATE TRIGGER b_liberacao BEFORE INSERT OR UPDATE OR DELETE ON orvex_fin.bordero
    FOR EACH ROW EXECUTE FUNCTION pkg_bordero.protege_liberacao();

-- The bordereaux that a statement of the current transaction deletes. The window frees a
-- bordereau's titles and instructions in the statement that deletes it, and those untie after
-- the bordereau row is gone: the untie below then knows the bordereau went by its own delete
-- (which passed the login's company, its delete right and the release's check), not that it is
-- another company's. Only the delete's trigger writes here; the rows go at the statement's end.
CREATE TABLE pkg_bordero.bordero_em_exclusao (
    transacao           xid8        NOT NULL,
    sequencial_bordero  numeric(10) NOT NULL,
    PRIMARY KEY (transacao, sequencial_bordero)
);

CREATE FUNCTION pkg_bordero.marca_exclusao() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF TG_LEVEL = 'ROW' THEN
        INSERT INTO pkg_bordero.bordero_em_exclusao (transacao, sequencial_bordero)
        VALUES (pg_current_xact_id(), OLD.sequencial_bordero)
        ON CONFLICT DO NOTHING;
        RETURN OLD;
    END IF;
    DELETE FROM pkg_bordero.bordero_em_exclusao WHERE transacao = pg_current_xact_id();
    RETURN NULL;
END
$$;

-- After the release's own check (b_liberacao), so a released bordereau is never marked.
CREATE TRIGGER d_exclusao BEFORE DELETE ON orvex_fin.bordero
    FOR EACH ROW EXECUTE FUNCTION pkg_bordero.marca_exclusao();
CREATE TRIGGER d_exclusao_fim AFTER DELETE ON orvex_fin.bordero
    FOR EACH STATEMENT EXECUTE FUNCTION pkg_bordero.marca_exclusao();

CREATE FUNCTION pkg_bordero.em_exclusao(p_sequencial_bordero numeric) RETURNS boolean
    LANGUAGE sql SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
AS $$
    SELECT EXISTS (SELECT 1 FROM pkg_bordero.bordero_em_exclusao
                    WHERE transacao = pg_current_xact_id()
                      AND sequencial_bordero = p_sequencial_bordero)
$$;

-- No title (nor instruction) enters or leaves a released bordereau until the release is undone:
-- the release paid the sum of the titles it had. The bordereau row is read with a share lock,
-- so a tie waits for a release running meanwhile and then sees it. A bordereau that is not
-- found is refused (another company's is not seen), unless this transaction is deleting it.
CREATE FUNCTION pkg_bordero.protege_titulos_liberados() RETURNS trigger
    LANGUAGE plpgsql
    SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_bordero numeric;
    v_liberado boolean;
BEGIN
    IF NEW.sequencial_bordero IS NOT DISTINCT FROM OLD.sequencial_bordero
       OR orvex.manutencao() THEN
        RETURN NEW;
    END IF;
    FOREACH v_bordero IN ARRAY ARRAY[OLD.sequencial_bordero, NEW.sequencial_bordero] LOOP
        CONTINUE WHEN v_bordero IS NULL;
        SELECT b.sequencial_movimento_bancario IS NOT NULL OR b.data_liberacao_usuario IS NOT NULL
          INTO v_liberado
          FROM orvex_fin.bordero b
         WHERE b.sequencial_bordero = v_bordero
           FOR SHARE;
        IF NOT FOUND THEN
            CONTINUE WHEN NEW.sequencial_bordero IS NULL AND pkg_bordero.em_exclusao(v_bordero);
            RAISE EXCEPTION 'Borderô % não encontrado!', v_bordero;
        END IF;
        IF v_liberado THEN
            RAISE EXCEPTION 'O crédito do borderô % foi liberado: nenhum título entra ou sai dele até que a liberação seja desfeita.',
                v_bordero;
        END IF;
    END LOOP;
    RETURN NEW;
END
$$;

CREATE TRIGGER b_liberacao BEFORE INSERT OR UPDATE OF sequencial_bordero
    ON orvex_fin.titulo_receber
    FOR EACH ROW EXECUTE FUNCTION pkg_bordero.protege_titulos_liberados();
CREATE TRIGGER b_liberacao BEFORE INSERT OR UPDATE OF sequencial_bordero
    ON orvex_fin.instrucao_titulo
    FOR EACH ROW EXECUTE FUNCTION pkg_bordero.protege_titulos_liberados();

REVOKE EXECUTE ON FUNCTION
    pkg_bordero.protege_liberacao(), pkg_bordero.protege_titulos_liberados(),
    pkg_bordero.marca_exclusao(), pkg_bordero.em_exclusao(numeric),
    pkg_bordero.valor_texto(numeric),
    pkg_bordero.verifica_direito_liberacao(text),
    pkg_bordero.bordero_para_liberacao(numeric),
    pkg_bordero.gera_movimento_bancario(numeric, numeric, numeric, numeric, numeric, numeric,
                                        numeric, date, numeric),
    pkg_bordero.desfaz_movimento_bancario(numeric)
    FROM PUBLIC;
GRANT EXECUTE ON FUNCTION
    pkg_bordero.gera_movimento_bancario(numeric, numeric, numeric, numeric, numeric, numeric,
                                        numeric, date, numeric),
    pkg_bordero.desfaz_movimento_bancario(numeric),
    pkg_bordero.em_exclusao(numeric)
    TO orvex_user;
