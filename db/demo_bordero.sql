-- Demo data of the bordereau windows: bordereaux of companies 1 and 2 at banks and at
-- factoring companies, with the titles, remittances, products and parameters they name, and
-- free titles ready to be added.

INSERT INTO orvex_fin.agencia (codigo_banco, codigo_agencia, digito_agencia, nome)
VALUES (237, 3100, '2', 'Agência Curitiba');  -- 3
INSERT INTO orvex_fin.conta_corrente (sequencial_agencia, codigo_empresa, numero_conta, digito,
                                      nome)
VALUES (3, 2, '77001', '3', 'Bradesco Desconto');  -- 4

INSERT INTO orvex_fis.conta_contabil (codigo_conta_contabil, codigo_empresa, conta, descricao,
                                      codigo_conta_pai)
VALUES (1, 1, '1.1.01', 'Disponível', NULL),
       (2, 1, '1.1.01.02', 'Bancos conta movimento', 1),
       (3, 1, '3.2.01.05', 'Despesas com desconto de títulos', NULL);
INSERT INTO orvex_fis.filial (codigo_empresa, codigo_empresa_filial) VALUES (1, 3);
INSERT INTO orvex_ger.objeto_custo (codigo_objeto_custo, descricao)
VALUES (1, 'Administrativo'), (2, 'Comercial');

INSERT INTO orvex_fin.carteira (codigo_carteira, descricao)
VALUES (1, 'Cobrança Simples'), (2, 'Desconto de Duplicatas'), (3, 'Caução');
INSERT INTO orvex_fin.factoring (codigo_factoring, razao_social, cgc)
VALUES (10, 'Fomento Mercantil Paulista Ltda', '33444555000166'),
       (11, 'Sul Factoring S.A.', '22333444000155');
INSERT INTO orvex_fin.historico_bancario (codigo_historico_bancario, descricao,
                                          gerar_movimento_bancario)
VALUES (100, 'Crédito de borderô de desconto', 0),
       (101, 'Tarifa bancária', 1),
       (102, 'Crédito de factoring', NULL);

INSERT INTO orvex_fin.indice (codigo_indice, descricao) VALUES (1, 'CDI');
INSERT INTO orvex_fin.movimento_indice (codigo_indice, data, valor)
SELECT 1, d::date, 10.40 FROM generate_series(date '2024-06-01', date '2024-06-30', '1 day') d;

INSERT INTO orvex_fin.variavel_calculo_custo (operacao, nome, descricao, ordem)
VALUES ('DD', 'VALOR', 'Valor do título', 1),
       ('DD', 'VALOR_CDI', 'CDI do dia (% ao ano)', 2),
       ('DD', 'PERCENTUAL_CDI', 'Percentual do CDI', 3),
       ('DD', 'SPREAD', 'Spread (% ao mês)', 4),
       ('DD', 'ANTECIPACAO_DIAS_UTEIS', 'Dias úteis de antecipação', 5);

INSERT INTO orvex_fin.rotina_calculo (id_rotina_calculo, nome_rotina, operacao, formula,
                                      formula_valida)
VALUES (1, 'Desconto CDI mais spread', 'DD',
        'VALOR*((1+VALOR_CDI*PERCENTUAL_CDI/10000)^(ANTECIPACAO_DIAS_UTEIS/252)-1)'
        || '+VALOR*SPREAD/100*ANTECIPACAO_DIAS_UTEIS/30', 'S'),
       (2, 'Taxa fixa sem fórmula', 'DD', NULL, 'S');

INSERT INTO orvex_fin.produto_financeiro (descricao, operacao, ativo, codigo_banco,
                                          sequencial_conta_corrente, inicio_vigencia,
                                          id_rotina_calculo, float_dias, percentual_cdi, spread,
                                          tarifa, tac, taxa, outras_tarifas)
VALUES ('Desconto de duplicatas Bradesco', 'DD', 1, 237, 1, '2024-01-01', 1, 1, 100, 0.90,
        2.50, 10.00, 0, 1.00),                                                        -- 1
       ('Desconto Bradesco 2º semestre', 'DD', NULL, 237, 1, '2024-07-01', 1, 1, 110, 0.85,
        2.00, 12.00, 0, 1.00),                                                        -- 2
       ('Antecipação Itaú', 'DD', 1, 341, 2, '2024-01-01', 2, 0, 0, 0,
        3.00, 15.00, 5.00, 0),                                                        -- 3
       ('Desconto Bradesco Curitiba', 'DD', 1, 237, 4, '2024-03-01', 1, 2, 100, 1.10,
        2.80, 8.00, 0, 0),                                                            -- 4
       ('Produto encerrado', 'DD', 0, 237, 1, '2023-01-01', 1, 0, 100, 1, 1, 1, 0, 0); -- 5

INSERT INTO orvex_fin.parametros (codigo_empresa, gera_movimentobanc_lib_credito,
                                  data_incio_movi_lib_credito, conta_contabil_valor_bruto,
                                  codigo_objeto_custo, produto_financeiro_cod_indice)
VALUES (1, 1, '2024-01-01', '1.1.01.02', 1, 1),
       (2, 0, NULL, NULL, NULL, 1);

INSERT INTO orvex_fin.instrucao_cobranca (codigo_instrucao_cobranca, descricao)
VALUES (1, 'Entrada de títulos'), (2, 'Pedido de baixa'), (6, 'Alteração de vencimento');
INSERT INTO orvex_fin.instrucao_banco (codigo_banco, codigo_instrucao_cobranca, codigo_instrucao)
VALUES (237, 1, 1), (237, 2, 2), (341, 1, 1), (341, 2, 2);

INSERT INTO orvex_fin.remessa (numero_remessa, data, codigo_banco, codigo_empresa)
VALUES (15, '2024-05-28 10:15:00', 237, 1),  -- 1
       (16, '2024-06-04 09:00:00', 237, 1),  -- 2
       (7, '2024-05-30 16:40:00', 341, 1),   -- 3
       (3, '2024-06-01 11:00:00', 237, 2);   -- 4

-- Bordereaux: company 1 at Bradesco, Itaú and a factoring; company 2 at Bradesco and a factoring.
INSERT INTO orvex_fin.bordero (sequencial_bordero, codigo_banco, codigo_factoring,
                               codigo_carteira, codigo_empresa, taxa, data, custo_registro,
                               valor_bruto, valor_juros, valor_tarifa, recompra, outras_taxas,
                               justificativa, valor_liquido, id_produto_financeiro,
                               tarifa_titulo, tac, sequencial_conta_corrente,
                               outras_taxas_produto, numero_bordero_banco)
VALUES (nextval('orvex_fin.sq_bordero'), 237, NULL, 2, 1, 0, '2024-06-03', 0,
        8700.00, 287.51, 16.00, 0, 0, NULL, 8396.49, 1, 2.50, 10.00, 1, 0, 'BRD-2024-0311'),  -- 1
       (nextval('orvex_fin.sq_bordero'), NULL, 10, 2, 1, 1.50, '2024-06-10', 3.20,
        4200.00, 120.00, 0, 0, 0, NULL, 4075.30, NULL, NULL, NULL, NULL, NULL, NULL),        -- 2
       (nextval('orvex_fin.sq_bordero'), 341, NULL, 1, 1, 5.00, '2024-06-12', 0,
        0, 0, 20.00, 0, 0, NULL, 0, 3, 3.00, 15.00, 2, 5.00, NULL),                          -- 3
       (nextval('orvex_fin.sq_bordero'), 237, NULL, 2, 2, 0, '2024-06-05', 0,
        6150.00, 210.34, 13.60, 0, 0, NULL, 5926.06, 4, 2.80, 8.00, 4, 0, 'CWB-0042'),        -- 4
       (nextval('orvex_fin.sq_bordero'), NULL, 11, 3, 2, 2.00, '2024-06-14', 0,
        0, 0, 0, 0, 25.00, 'Taxa de cadastro da factoring', 0, NULL, NULL, NULL, NULL, NULL,
        NULL);                                                                               -- 5

INSERT INTO orvex_fin.titulo_receber (numero_titulo, codigo_especie, codigo_cliente,
                                      codigo_empenho, valor, codigo_empresa,
                                      codigo_empresa_local, data_emissao, data_vencimento,
                                      data_baixa, sequencial_bordero, situacao_aprovacao,
                                      qr_code_id_location, retornado_carteira_cobranca)
VALUES ('10231-1', 'DM', 1002, NULL, 5200.00, 1, 1, '2024-05-20', '2024-07-19', NULL, 1, 'A', NULL, 0),  -- 1
       ('10231-2', 'DM', 1002, NULL, 3500.00, 1, 1, '2024-05-20', '2024-08-19', NULL, 1, 'A', NULL, 0),  -- 2
       ('10240-1', 'DM', 1001, NULL, 2100.00, 1, 1, '2024-05-22', '2024-07-22', NULL, 2, NULL, NULL, 0), -- 3
       ('10240-2', 'DM', 1001, NULL, 2100.00, 1, 1, '2024-05-22', '2024-08-21', NULL, 2, NULL, NULL, 1), -- 4
       ('10250-1', 'DM', 1002, NULL, 1890.50, 1, 1, '2024-05-27', '2024-07-26', NULL, NULL, 'A', NULL, 0), -- 5
       ('10250-2', 'DM', 1002, NULL, 1890.50, 1, 1, '2024-05-27', '2024-08-26', NULL, NULL, 'A', NULL, 0), -- 6
       ('10261-1', 'DM', 1001, NULL, 980.00, 1, 1, '2024-05-29', '2024-07-29', NULL, NULL, 'A', 5501, 0),  -- 7: PIX
       ('10270-1', 'DM', NULL, NULL, 760.00, 1, 1, '2024-06-01', '2024-07-31', NULL, NULL, 'P', NULL, 0),  -- 8: not approved
       ('10199-1', 'DM', 1002, NULL, 450.00, 1, 1, '2024-04-15', '2024-05-15', '2024-05-15', NULL, 'A', NULL, 0), -- 9: written off
       ('10280-1', 'DM', 1001, NULL, 1320.00, 1, 1, '2024-06-03', '2024-08-02', NULL, NULL, NULL, NULL, 0), -- 10
       ('20011-1', 'DM', 1002, NULL, 4150.00, 2, 2, '2024-05-21', '2024-07-22', NULL, 4, 'A', NULL, 0),  -- 11
       ('20011-2', 'DM', 1002, NULL, 2000.00, 2, 2, '2024-05-21', '2024-08-20', NULL, 4, 'A', NULL, 0),  -- 12
       ('20015-1', 'DM', 1001, NULL, 2750.00, 2, 2, '2024-05-25', '2024-07-25', NULL, NULL, 'A', NULL, 0), -- 13
       ('10250-1', 'DM', 1001, NULL, 610.00, 2, 2, '2024-05-27', '2024-07-26', NULL, NULL, 'A', NULL, 0); -- 14: same number, company 2

-- Entries sent to the banks: bordereau 1's titles went in remittance 1; titles 5, 6, 7 and 10
-- of company 1 and title 13 of company 2 wait in remittances, ready to be added.
INSERT INTO orvex_fin.instrucao_titulo (sequencial_titulo_receber, codigo_instrucao_cobranca,
                                        sequencial_remessa, sequencial_bordero)
VALUES (1, 1, 1, NULL), (2, 1, 1, NULL),
       (5, 1, 2, NULL), (6, 1, 2, NULL), (7, 1, 2, NULL), (10, 1, 3, NULL),
       (11, 1, 4, NULL), (12, 1, 4, NULL), (13, 1, 4, NULL),
       (3, 2, NULL, 2);

-- Bordereau 4's titles were sent to the bank again from the bordereau itself: it cannot be
-- deleted.
INSERT INTO orvex_fin.instrucao_titulo (sequencial_titulo_receber, codigo_instrucao_cobranca,
                                        sequencial_remessa, sequencial_bordero)
VALUES (11, 6, 4, 4);

-- Company 1 releases credit: its bank bordereaux keep their own account as the release
-- account, as saving them writes it.
UPDATE orvex_fin.bordero
   SET codigo_banco_movimento = codigo_banco,
       conta_corrente_movimento = sequencial_conta_corrente
 WHERE codigo_empresa = 1 AND codigo_banco IS NOT NULL;

-- Bordereau 6, the newest of company 1: three titles discounted at Bradesco on 20/06/2024 with
-- their interest, and its net credit released into the bordereau's own account.
INSERT INTO orvex_fin.remessa (numero_remessa, data, codigo_banco, codigo_empresa)
VALUES (18, '2024-06-17 08:30:00', 237, 1);  -- 5
INSERT INTO orvex_fin.bordero (sequencial_bordero, codigo_banco, codigo_carteira, codigo_empresa,
                               taxa, data, custo_registro, valor_bruto, valor_juros,
                               valor_tarifa, recompra, outras_taxas, valor_liquido,
                               id_produto_financeiro, tarifa_titulo, tac,
                               sequencial_conta_corrente, outras_taxas_produto,
                               numero_bordero_banco, codigo_banco_movimento,
                               conta_corrente_movimento, codigo_historico,
                               data_liberacao_movimento)
VALUES (nextval('orvex_fin.sq_bordero'), 237, 2, 1, 0, '2024-06-20', 0, 10025.40, 297.60, 18.50, 0,
        0, 9709.30, 1, 2.50, 10.00, 1, 0, 'BRD-2024-0347', 237, 1, 100, '2024-06-21');  -- 6
INSERT INTO orvex_fin.titulo_receber (numero_titulo, codigo_especie, codigo_cliente, valor,
                                      codigo_empresa, codigo_empresa_local, data_emissao,
                                      data_vencimento, valor_liquido, sequencial_bordero,
                                      situacao_aprovacao)
VALUES ('10300-1', 'DM', 1001, 4800.00, 1, 1, '2024-06-10', '2024-07-25', 4703.28, 6, 'A'),  -- 15
       ('10300-2', 'DM', 1001, 3250.00, 1, 1, '2024-06-10', '2024-08-26', 3134.54, 6, 'A'),  -- 16
       ('10312-1', 'DM', 1002, 1975.40, 1, 1, '2024-06-12', '2024-09-10', 1889.98, 6, 'A');  -- 17
INSERT INTO orvex_fin.instrucao_titulo (sequencial_titulo_receber, codigo_instrucao_cobranca,
                                        sequencial_remessa, sequencial_bordero)
VALUES (15, 1, 5, NULL), (16, 1, 5, NULL), (17, 1, 5, NULL);
INSERT INTO orvex_fin.movimento_bancario (codigo_empresa, sequencial_conta_corrente,
                                          codigo_historico, data, valor, tipo, situacao,
                                          documento)
VALUES (1, 1, 100, '2024-06-21', 9709.30, 'C', 'A', 'BORDERO 6');
UPDATE orvex_fin.bordero
   SET sequencial_movimento_bancario = currval('orvex_fin.sq_movimento_bancario'),
       usuario_liberacao = 'ORVEX_DEMO', data_liberacao_usuario = '2024-06-21 10:32:00'
 WHERE sequencial_bordero = 6;
