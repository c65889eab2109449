-- Rules of the suite that the bordereau windows read through functions. The suite's own rules
-- are not known here; each function below states the simple rule this stand-in keeps.
CREATE SCHEMA pkg_bordero;         -- package ORVEX_FIN.PKG_BORDERO
CREATE SCHEMA pkg_titulo_receber;  -- package ORVEX_FIN.PKG_TITULO_RECEBER
CREATE SCHEMA pkg_conta_contabil;  -- package ORVEX_FIS.PKG_CONTA_CONTABIL

-- A title's description: its customer's name, or "Título " and its number when it has none.
CREATE FUNCTION orvex_fin.descricao_titulo_receber(p_sequencial_titulo_receber numeric)
    RETURNS varchar
    LANGUAGE sql STABLE
    SET search_path = pg_catalog, pg_temp
AS $$
    SELECT coalesce(c.razao_social, 'Título ' || t.numero_titulo)
      FROM orvex_fin.titulo_receber t
      LEFT JOIN orvex_ger.cliente c ON c.codigo_cliente = t.codigo_cliente
     WHERE t.sequencial_titulo_receber = p_sequencial_titulo_receber
$$;

-- An index's value on a day: the value recorded for that very day, null when there is none
-- (a missing value is reported to the user, never guessed from another day).
CREATE FUNCTION orvex_fin.valor_indice(p_codigo_indice numeric, p_data date) RETURNS numeric
    LANGUAGE sql STABLE
    SET search_path = pg_catalog, pg_temp
AS $$
    SELECT m.valor FROM orvex_fin.movimento_indice m
     WHERE m.codigo_indice = p_codigo_indice AND m.data = p_data
$$;

-- The titles with their description, as the windows read them. The description is the one
-- of descricao_titulo_receber, joined rather than looked up title by title.
CREATE VIEW orvex_fin.v_titulo_receber WITH (security_invoker = true) AS
    SELECT t.sequencial_titulo_receber, t.numero_titulo, t.codigo_especie,
           coalesce(c.razao_social, 'Título ' || t.numero_titulo)::varchar(100)
               AS descricao_titulo,
           t.codigo_cliente, t.codigo_empenho, t.valor, t.codigo_empresa,
           t.codigo_empresa_local, t.data_emissao, t.data_vencimento, t.data_baixa, t.juros,
           t.valor_liquido, t.sequencial_bordero, t.situacao_aprovacao, t.qr_code_id_location,
           t.usuario_retorno_carteira, t.data_retorno_carteira, t.retornado_carteira_cobranca
      FROM orvex_fin.titulo_receber t
      LEFT JOIN orvex_ger.cliente c ON c.codigo_cliente = t.codigo_cliente;

-- Business days of anticipation: the weekdays (Monday to Friday) after the reference date up
-- to the due date, plus the product's float days; 0 when the title is due on or before the
-- reference date. Holidays are not known here. The company is part of the suite's signature
-- (its calendar) and not used.
CREATE FUNCTION pkg_bordero.dias_antecipacao(p_codigo_empresa numeric, p_vencimento date,
                                             p_data date, p_float numeric) RETURNS numeric
    LANGUAGE sql IMMUTABLE
    SET search_path = pg_catalog, pg_temp
AS $$
    SELECT CASE
        WHEN p_vencimento IS NULL OR p_data IS NULL THEN NULL
        WHEN p_vencimento <= p_data THEN 0
        ELSE (SELECT count(*) FROM generate_series(p_data + 1, p_vencimento, interval '1 day') d
               WHERE extract(isodow FROM d) < 6) + coalesce(p_float, 0)
    END
$$;

-- The open amount of a title on a day: its value while it is not written off on or before
-- that day, else 0. Partial payments are not kept here. Null for an unknown title.
CREATE FUNCTION pkg_titulo_receber.valor_aberto(p_sequencial_titulo_receber numeric,
                                                p_data date) RETURNS numeric
    LANGUAGE sql STABLE
    SET search_path = pg_catalog, pg_temp
AS $$
    SELECT CASE WHEN t.data_baixa IS NOT NULL AND t.data_baixa <= p_data THEN 0
                ELSE t.valor END
      FROM orvex_fin.titulo_receber t
     WHERE t.sequencial_titulo_receber = p_sequencial_titulo_receber
$$;

-- The number of accounts under an accounting account (0: an account of the last level).
CREATE FUNCTION pkg_conta_contabil.possui_filhos(p_codigo_conta_contabil numeric) RETURNS numeric
    LANGUAGE sql STABLE
    SET search_path = pg_catalog, pg_temp
AS $$
    SELECT count(*)::numeric FROM orvex_fis.conta_contabil
     WHERE codigo_conta_pai = p_codigo_conta_contabil
$$;

GRANT USAGE ON SCHEMA pkg_bordero, pkg_titulo_receber, pkg_conta_contabil TO orvex_user;
