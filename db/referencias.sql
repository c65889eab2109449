-- References stay within a company. A foreign key finds the row it names whoever may see it, so
-- where both rows carry the company the key includes it (the accounts and the movement of a
-- bordereau, of a movement and of the custody batches and returns; a title and its bordereau:
-- see the tables). Where a row reaches its company through another row, these triggers check
-- as the writing login: a row it may not see counts as another company's, never as absent.
--
-- The checks hold at every isolation level. A row that names a header (an instruction its
-- bordereau, a cheque its custody batch, a return row its return) locks the header before it
-- reads the header's company, and then writes the header row (orvex.marca_cabecalho, below).
-- A change of the header's company therefore waits for the row's transaction and then sees the
-- row, or, when its snapshot is older than the row (REPEATABLE READ, SERIALIZABLE), fails as a
-- serialization error; the other way round, the row waits for the header's change and reads the
-- new company, or fails the same way. A title holds its bordereau by a key with the company.

-- The transaction that last wrote the header for a row that names it: its top-level id, the
-- same in every savepoint the data layer runs a statement in. The row version holds it, so a
-- savepoint rolled back takes it away with the write and one released keeps it. Not a setting
-- (set_config): a login may set any setting of its own, and so skip the write that another
-- transaction's older snapshot must fail on. Only orvex.marca_cabecalho writes the column:
-- logins have no privilege on it, and a new header is born without it (one marked with a later
-- transaction's id would spare that transaction the write).
ALTER TABLE orvex_fin.bordero ADD COLUMN transacao_vinculo xid8;
ALTER TABLE orvex_fin.custodia_cheque ADD COLUMN transacao_vinculo xid8;
ALTER TABLE orvex_fin.custodia_cheque_retorno ADD COLUMN transacao_vinculo xid8;

CREATE FUNCTION orvex.cabecalho_novo() RETURNS trigger
    LANGUAGE plpgsql
    SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    NEW.transacao_vinculo := NULL;
    RETURN NEW;
END
$$;

CREATE TRIGGER c_cabecalho_novo BEFORE INSERT ON orvex_fin.bordero
    FOR EACH ROW EXECUTE FUNCTION orvex.cabecalho_novo();
CREATE TRIGGER c_cabecalho_novo BEFORE INSERT ON orvex_fin.custodia_cheque
    FOR EACH ROW EXECUTE FUNCTION orvex.cabecalho_novo();
CREATE TRIGGER c_cabecalho_novo BEFORE INSERT ON orvex_fin.custodia_cheque_retorno
    FOR EACH ROW EXECUTE FUNCTION orvex.cabecalho_novo();

-- Writes the header that a row names, once per transaction: the header's new row version is
-- what makes a transaction that read the header's rows from an older snapshot fail when it then
-- locks or changes the header (the credit release reads a bordereau's titles so). Arguments:
-- the header table, its key column, and the row's column that names the header. Run as the
-- owner: a login that adds a title or a cheque need not have the right to change the header,
-- and the header's own checks see no change. Callable only as a trigger.
CREATE FUNCTION orvex.marca_cabecalho() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_chaves numeric[];
BEGIN
    IF TG_OP <> 'INSERT' THEN
        v_chaves := v_chaves || (to_jsonb(OLD) ->> TG_ARGV[2])::numeric;
    END IF;
    IF TG_OP <> 'DELETE' THEN
        v_chaves := v_chaves || (to_jsonb(NEW) ->> TG_ARGV[2])::numeric;
    END IF;
    IF TG_OP = 'UPDATE' AND v_chaves[1] IS NOT DISTINCT FROM v_chaves[2] THEN
        RETURN NULL;
    END IF;
    v_chaves := array_remove(v_chaves, NULL);
    IF cardinality(v_chaves) = 0 THEN
        RETURN NULL;
    END IF;
    -- A header this transaction already wrote needs no second version. Not its xmin: that is
    -- the id of the savepoint that wrote it, another one in every statement.
    EXECUTE format('UPDATE %s SET transacao_vinculo = pg_current_xact_id() '
                   'WHERE %I = ANY ($1) '
                   'AND transacao_vinculo IS DISTINCT FROM pg_current_xact_id()',
                   TG_ARGV[0], TG_ARGV[1])
        USING v_chaves;
    RETURN NULL;
END
$$;

CREATE TRIGGER e_cabecalho AFTER INSERT OR UPDATE OF sequencial_bordero OR DELETE
    ON orvex_fin.titulo_receber FOR EACH ROW
    EXECUTE FUNCTION orvex.marca_cabecalho('orvex_fin.bordero', 'sequencial_bordero',
                                           'sequencial_bordero');
CREATE TRIGGER e_cabecalho AFTER INSERT OR UPDATE OF sequencial_bordero OR DELETE
    ON orvex_fin.instrucao_titulo FOR EACH ROW
    EXECUTE FUNCTION orvex.marca_cabecalho('orvex_fin.bordero', 'sequencial_bordero',
                                           'sequencial_bordero');
CREATE TRIGGER e_cabecalho AFTER INSERT OR UPDATE OF id_custodia_cheque OR DELETE
    ON orvex_fin.custodia_cheque_item FOR EACH ROW
    EXECUTE FUNCTION orvex.marca_cabecalho('orvex_fin.custodia_cheque', 'id_custodia_cheque',
                                           'id_custodia_cheque');
CREATE TRIGGER e_cabecalho AFTER INSERT OR UPDATE OF id_custodia_cheque_retorno OR DELETE
    ON orvex_fin.custodia_cheque_retorno_item FOR EACH ROW
    EXECUTE FUNCTION orvex.marca_cabecalho('orvex_fin.custodia_cheque_retorno',
                                           'id_custodia_cheque_retorno',
                                           'id_custodia_cheque_retorno');

-- An accounting account a row of the company may name: the company's own or, for a branch,
-- one of its head company's (as the release's account check reads them).
CREATE FUNCTION orvex_fis.conta_contabil_da_empresa(p_codigo_conta_contabil numeric,
                                                    p_codigo_empresa numeric) RETURNS boolean
    LANGUAGE sql STABLE
    SET search_path = pg_catalog, pg_temp
AS $$
    SELECT EXISTS (
        SELECT 1 FROM orvex_fis.conta_contabil c
         WHERE c.codigo_conta_contabil = p_codigo_conta_contabil
           AND (c.codigo_empresa = p_codigo_empresa
                OR c.codigo_empresa IN (SELECT f.codigo_empresa FROM orvex_fis.filial f
                                         WHERE f.codigo_empresa_filial = p_codigo_empresa)))
$$;

-- The accounting account of a bordereau and of a bank movement.
CREATE FUNCTION orvex_fis.verifica_conta_contabil() RETURNS trigger
    LANGUAGE plpgsql
    SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF NEW.codigo_conta_contabil IS NOT NULL
       AND (TG_OP = 'INSERT' OR NEW.codigo_conta_contabil IS DISTINCT FROM OLD.codigo_conta_contabil
            OR NEW.codigo_empresa IS DISTINCT FROM OLD.codigo_empresa)
       AND NOT orvex_fis.conta_contabil_da_empresa(NEW.codigo_conta_contabil,
                                                   NEW.codigo_empresa) THEN
        RAISE EXCEPTION 'A conta contábil % não pertence à empresa % nem à sua matriz.',
            NEW.codigo_conta_contabil, NEW.codigo_empresa;
    END IF;
    RETURN NEW;
END
$$;

CREATE TRIGGER c_referencia BEFORE INSERT OR UPDATE ON orvex_fin.bordero
    FOR EACH ROW EXECUTE FUNCTION orvex_fis.verifica_conta_contabil();
CREATE TRIGGER c_referencia BEFORE INSERT OR UPDATE ON orvex_fin.movimento_bancario
    FOR EACH ROW EXECUTE FUNCTION orvex_fis.verifica_conta_contabil();

-- An instruction's bordereau is one of the company that holds its title (as the title's own
-- bordereau is), its remittance one of the title's company or of the company that holds it.
CREATE FUNCTION orvex_fin.verifica_instrucao_titulo() RETURNS trigger
    LANGUAGE plpgsql
    SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_titulo  orvex_fin.titulo_receber%ROWTYPE;
    v_empresa numeric;
    v_novo_titulo boolean := TG_OP = 'INSERT'
        OR NEW.sequencial_titulo_receber IS DISTINCT FROM OLD.sequencial_titulo_receber;
BEGIN
    SELECT * INTO v_titulo FROM orvex_fin.titulo_receber t
     WHERE t.sequencial_titulo_receber = NEW.sequencial_titulo_receber;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Título % não encontrado!', NEW.sequencial_titulo_receber;
    END IF;
    IF NEW.sequencial_bordero IS NOT NULL
       AND (v_novo_titulo OR NEW.sequencial_bordero IS DISTINCT FROM OLD.sequencial_bordero) THEN
        SELECT b.codigo_empresa INTO v_empresa FROM orvex_fin.bordero b
         WHERE b.sequencial_bordero = NEW.sequencial_bordero
           FOR NO KEY UPDATE;
        IF v_empresa IS DISTINCT FROM v_titulo.codigo_empresa_local THEN
            RAISE EXCEPTION 'O borderô % não pertence à empresa do título %.',
                NEW.sequencial_bordero, v_titulo.numero_titulo;
        END IF;
    END IF;
    IF NEW.sequencial_remessa IS NOT NULL
       AND (v_novo_titulo OR NEW.sequencial_remessa IS DISTINCT FROM OLD.sequencial_remessa) THEN
        SELECT r.codigo_empresa INTO v_empresa FROM orvex_fin.remessa r
         WHERE r.sequencial_remessa = NEW.sequencial_remessa;
        IF v_empresa IS NULL
           OR v_empresa NOT IN (v_titulo.codigo_empresa, v_titulo.codigo_empresa_local) THEN
            RAISE EXCEPTION 'A remessa % não pertence à empresa do título %.',
                NEW.sequencial_remessa, v_titulo.numero_titulo;
        END IF;
    END IF;
    RETURN NEW;
END
$$;

CREATE TRIGGER c_referencia BEFORE INSERT OR UPDATE ON orvex_fin.instrucao_titulo
    FOR EACH ROW EXECUTE FUNCTION orvex_fin.verifica_instrucao_titulo();

-- A bordereau keeps its company while instructions name it (its titles hold it by their key).
CREATE FUNCTION orvex_fin.verifica_empresa_bordero() RETURNS trigger
    LANGUAGE plpgsql
    SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF NEW.codigo_empresa IS DISTINCT FROM OLD.codigo_empresa
       AND EXISTS (SELECT 1 FROM orvex_fin.instrucao_titulo i
                    WHERE i.sequencial_bordero = OLD.sequencial_bordero) THEN
        RAISE EXCEPTION 'O borderô % tem instruções de títulos: a empresa não pode mudar.',
            OLD.sequencial_bordero;
    END IF;
    RETURN NEW;
END
$$;

CREATE TRIGGER c_referencia_empresa BEFORE UPDATE OF codigo_empresa ON orvex_fin.bordero
    FOR EACH ROW EXECUTE FUNCTION orvex_fin.verifica_empresa_bordero();

-- A cheque goes only into a custody batch of its own company.
CREATE FUNCTION orvex_fin.verifica_custodia_cheque_item() RETURNS trigger
    LANGUAGE plpgsql
    SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_lote   numeric;
    v_cheque numeric;
BEGIN
    SELECT c.codigo_empresa INTO v_lote FROM orvex_fin.custodia_cheque c
     WHERE c.id_custodia_cheque = NEW.id_custodia_cheque
       FOR NO KEY UPDATE;
    SELECT p.codigo_empresa INTO v_cheque FROM orvex_fin.cheque_pre p
     WHERE p.sequencial_cheque_pre = NEW.sequencial_cheque_pre;
    IF v_lote IS NULL OR v_cheque IS DISTINCT FROM v_lote THEN
        RAISE EXCEPTION 'O cheque % não pertence à empresa da remessa de custódia %.',
            NEW.sequencial_cheque_pre, NEW.id_custodia_cheque;
    END IF;
    RETURN NEW;
END
$$;

CREATE TRIGGER c_referencia BEFORE INSERT OR UPDATE ON orvex_fin.custodia_cheque_item
    FOR EACH ROW EXECUTE FUNCTION orvex_fin.verifica_custodia_cheque_item();

-- A return row names only a custody item of its return's company.
CREATE FUNCTION orvex_fin.verifica_custodia_retorno_item() RETURNS trigger
    LANGUAGE plpgsql
    SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_retorno numeric;
    v_item    numeric;
BEGIN
    SELECT r.codigo_empresa INTO v_retorno FROM orvex_fin.custodia_cheque_retorno r
     WHERE r.id_custodia_cheque_retorno = NEW.id_custodia_cheque_retorno
       FOR NO KEY UPDATE;
    SELECT c.codigo_empresa INTO v_item
      FROM orvex_fin.custodia_cheque_item i
      JOIN orvex_fin.custodia_cheque c ON c.id_custodia_cheque = i.id_custodia_cheque
     WHERE i.id_custodia_cheque_item = NEW.id_custodia_cheque_item;
    IF v_retorno IS NULL OR v_item IS DISTINCT FROM v_retorno THEN
        RAISE EXCEPTION 'O item de custódia % não pertence à empresa do retorno de custódia %.',
            NEW.id_custodia_cheque_item, NEW.id_custodia_cheque_retorno;
    END IF;
    RETURN NEW;
END
$$;

CREATE TRIGGER c_referencia BEFORE INSERT OR UPDATE ON orvex_fin.custodia_cheque_retorno_item
    FOR EACH ROW EXECUTE FUNCTION orvex_fin.verifica_custodia_retorno_item();

-- A custody batch or return keeps its company while it has items.
CREATE FUNCTION orvex_fin.verifica_empresa_custodia() RETURNS trigger
    LANGUAGE plpgsql
    SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_itens boolean;
BEGIN
    IF NEW.codigo_empresa IS NOT DISTINCT FROM OLD.codigo_empresa THEN
        RETURN NEW;
    END IF;
    IF TG_TABLE_NAME = 'custodia_cheque' THEN
        v_itens := EXISTS (SELECT 1 FROM orvex_fin.custodia_cheque_item i
                            WHERE i.id_custodia_cheque = NEW.id_custodia_cheque);
    ELSE
        v_itens := EXISTS (SELECT 1 FROM orvex_fin.custodia_cheque_retorno_item i
                            WHERE i.id_custodia_cheque_retorno = NEW.id_custodia_cheque_retorno);
    END IF;
    IF v_itens THEN
        RAISE EXCEPTION 'A remessa ou o retorno de custódia já tem cheques: a empresa não pode mudar.';
    END IF;
    RETURN NEW;
END
$$;

CREATE TRIGGER c_referencia_empresa BEFORE UPDATE OF codigo_empresa ON orvex_fin.custodia_cheque
    FOR EACH ROW EXECUTE FUNCTION orvex_fin.verifica_empresa_custodia();
CREATE TRIGGER c_referencia_empresa BEFORE UPDATE OF codigo_empresa
    ON orvex_fin.custodia_cheque_retorno
    FOR EACH ROW EXECUTE FUNCTION orvex_fin.verifica_empresa_custodia();

REVOKE EXECUTE ON FUNCTION orvex_fis.conta_contabil_da_empresa(numeric, numeric),
    orvex.cabecalho_novo(), orvex.marca_cabecalho(),
    orvex_fis.verifica_conta_contabil(), orvex_fin.verifica_instrucao_titulo(),
    orvex_fin.verifica_empresa_bordero(), orvex_fin.verifica_custodia_cheque_item(),
    orvex_fin.verifica_custodia_retorno_item(), orvex_fin.verifica_empresa_custodia()
    FROM PUBLIC;
GRANT EXECUTE ON FUNCTION orvex_fis.conta_contabil_da_empresa(numeric, numeric) TO orvex_user;
