-- What ORVEX_USER may do with the suite's data. Logins read every table of the schemas below
-- (row security keeps each to its companies) and write only what the module's windows and the
-- host's custody windows write, column by column where they only change some columns:
--
--   bordereaux (TF_BORDERO)            orvex_fin.bordero: insert, update, delete
--                                      orvex_fin.titulo_receber, orvex_fin.instrucao_titulo:
--                                      update of SEQUENCIAL_BORDERO (tying and untying titles)
--   custody remittance                 orvex_fin.custodia_cheque, orvex_fin.custodia_cheque_item
--   custody return                     orvex_fin.custodia_cheque_retorno,
--                                      orvex_fin.custodia_cheque_retorno_item
--
-- Everything else is read only to logins: the bank ledger (written by the credit release and
-- its undo), the tables shared by every company (companies and branches, banks and agencies,
-- histories, indexes, products, routines, instructions, customers, users and rights) and the
-- company tables no window of the module writes (accounts, cheques, parameters, remittances,
-- the chart of accounts). The owner or a database administrator maintains them.
--
-- Column privileges instead of the table's UPDATE: LOCK TABLE in the modes that block readers
-- needs the table's UPDATE, DELETE or TRUNCATE. Only the tables whose rows the windows delete
-- grant DELETE. Sequences give keys (nextval) only where logins insert; none can be set back
-- (no UPDATE, so no setval). The session's own tables and the packages' private routines stay
-- with the owner and are reached only through the views and package routines.
GRANT USAGE ON SCHEMA orvex, orvex_fin, orvex_fis, orvex_ger, pkg_orvex TO orvex_user;

GRANT SELECT ON ALL TABLES IN SCHEMA orvex_fin, orvex_fis, orvex_ger TO orvex_user;
GRANT SELECT ON orvex.config_orvex, orvex.usuario, orvex.usuario_empresa,
    orvex.permissao_programa TO orvex_user;
GRANT SELECT, INSERT, UPDATE, DELETE ON orvex.orvex_session TO orvex_user;

GRANT INSERT, DELETE ON orvex_fin.bordero TO orvex_user;
GRANT UPDATE (codigo_banco, codigo_empresa_coligada, codigo_factoring, codigo_carteira,
              codigo_empresa, taxa, data, custo_registro, codigo_representante,
              sequencial_agencia, valor_bruto, valor_juros, valor_tarifa, recompra,
              outras_taxas, justificativa, valor_liquido, id_produto_financeiro, tarifa_titulo,
              tac, sequencial_conta_corrente, outras_taxas_produto, numero_bordero_banco,
              codigo_banco_movimento, conta_corrente_movimento, codigo_historico,
              codigo_conta_contabil, codigo_objeto_custo, data_liberacao_movimento,
              -- written back as read with every save; only the release changes them
              sequencial_movimento_bancario, usuario_liberacao, data_liberacao_usuario)
    ON orvex_fin.bordero TO orvex_user;
GRANT UPDATE (sequencial_bordero) ON orvex_fin.titulo_receber, orvex_fin.instrucao_titulo
    TO orvex_user;

GRANT INSERT, DELETE ON orvex_fin.custodia_cheque, orvex_fin.custodia_cheque_item,
    orvex_fin.custodia_cheque_retorno, orvex_fin.custodia_cheque_retorno_item TO orvex_user;
GRANT UPDATE (codigo_empresa, sequencial_conta_corrente, data_cadastro, data_envio,
              nome_arquivo)
    ON orvex_fin.custodia_cheque TO orvex_user;
GRANT UPDATE (codigo_empresa, sequencial_conta_corrente, codigo_agencia, numero_conta,
              nome_arquivo, data_retorno)
    ON orvex_fin.custodia_cheque_retorno TO orvex_user;
GRANT UPDATE (id_custodia_cheque_item) ON orvex_fin.custodia_cheque_retorno_item TO orvex_user;

GRANT USAGE ON SEQUENCE orvex_fin.sq_bordero, orvex_fin.sq_custodia_cheque,
    orvex_fin.sq_custodia_cheque_item, orvex_fin.sq_custodia_cheque_retorno,
    orvex_fin.sq_custodia_retorno_item TO orvex_user;

REVOKE EXECUTE ON ALL FUNCTIONS IN SCHEMA orvex, pkg_orvex FROM PUBLIC;
REVOKE EXECUTE ON ALL PROCEDURES IN SCHEMA orvex, pkg_orvex FROM PUBLIC;
GRANT EXECUTE ON FUNCTION orvex.sessao_atual() TO PUBLIC;
GRANT EXECUTE ON FUNCTION orvex.permissao_empresa(numeric), orvex.manutencao() TO orvex_user;
GRANT EXECUTE ON PROCEDURE orvex.set_nls_parameters() TO orvex_user;
GRANT EXECUTE ON FUNCTION pkg_orvex.le_estado(varchar), pkg_orvex.get_empresa(),
    pkg_orvex.get_programa(), pkg_orvex.direitos(), pkg_orvex.get_no_insert(),
    pkg_orvex.get_no_update(), pkg_orvex.get_no_delete() TO orvex_user;
GRANT EXECUTE ON PROCEDURE pkg_orvex.set_empresa(numeric), pkg_orvex.set_programa(varchar)
    TO orvex_user;

-- Tables added later by the same role are read only until granted otherwise.
ALTER DEFAULT PRIVILEGES IN SCHEMA orvex_fin, orvex_fis, orvex_ger
    GRANT SELECT ON TABLES TO orvex_user;
