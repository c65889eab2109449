-- Bordereaux of receivable titles and what they name: portfolios, factoring companies, bank
-- histories, calculation routines and financial products, the companies' financial
-- parameters, index values, titles with their collection instructions and remittances, bank
-- movements, accounting accounts, branches and cost objects.

-- Accounting (ORVEX_FIS) and management (ORVEX_GER) objects the bordereau names.
CREATE TABLE orvex_fis.conta_contabil (
    codigo_conta_contabil  numeric(10)  PRIMARY KEY,
    codigo_empresa         numeric(4)   NOT NULL REFERENCES orvex_fis.empresa,
    conta                  varchar(30)  NOT NULL,  -- the account's number as the chart shows it
    descricao              varchar(100) NOT NULL,
    codigo_conta_pai       numeric(10)  REFERENCES orvex_fis.conta_contabil,
    UNIQUE (codigo_empresa, conta)
);

-- A branch: CODIGO_EMPRESA_FILIAL works with the accounts of CODIGO_EMPRESA.
CREATE TABLE orvex_fis.filial (
    codigo_empresa         numeric(4) NOT NULL REFERENCES orvex_fis.empresa,
    codigo_empresa_filial  numeric(4) NOT NULL REFERENCES orvex_fis.empresa,
    PRIMARY KEY (codigo_empresa, codigo_empresa_filial)
);

CREATE TABLE orvex_ger.objeto_custo (
    codigo_objeto_custo  numeric(10)  PRIMARY KEY,
    descricao            varchar(100) NOT NULL
);

-- Portfolios of collection.
CREATE TABLE orvex_fin.carteira (
    codigo_carteira  numeric(4)  PRIMARY KEY,
    descricao        varchar(60) NOT NULL
);

-- Factoring companies that buy titles.
CREATE TABLE orvex_fin.factoring (
    codigo_factoring  numeric(6)  PRIMARY KEY,
    razao_social      varchar(60) NOT NULL,
    cgc               varchar(14)
);

-- Bank histories; GERAR_MOVIMENTO_BANCARIO = 1 marks the ones whose use makes a movement
-- by itself (never the history of a credit release).
CREATE TABLE orvex_fin.historico_bancario (
    codigo_historico_bancario  numeric(6)  PRIMARY KEY,
    descricao                  varchar(60) NOT NULL,
    gerar_movimento_bancario   numeric(1)  DEFAULT 0
);

-- Calculation routines: a spreadsheet formula over the cost variables. FORMULA_VALIDA 'S'
-- once the formula was checked.
CREATE TABLE orvex_fin.rotina_calculo (
    id_rotina_calculo  numeric(6)    PRIMARY KEY,
    nome_rotina        varchar(60)   NOT NULL,
    operacao           varchar(2)    DEFAULT 'DD' NOT NULL,
    formula            varchar(4000),
    formula_valida     char(1)       DEFAULT 'N' NOT NULL CHECK (formula_valida IN ('S', 'N'))
);

-- The cost variables a routine's formula may name, by operation ('DD': direct discount).
CREATE TABLE orvex_fin.variavel_calculo_custo (
    operacao   varchar(2)   NOT NULL,
    nome       varchar(30)  NOT NULL,
    descricao  varchar(100),
    ordem      numeric(3)   DEFAULT 0 NOT NULL,
    PRIMARY KEY (operacao, nome)
);
CREATE VIEW orvex_fin.v_variaveis_calculo_custo WITH (security_invoker = true) AS
    SELECT operacao, nome, descricao, ordem
      FROM orvex_fin.variavel_calculo_custo
     ORDER BY ordem, nome;

-- Financial products of a bank and account: fees and the routine of the interest. A product
-- is in force from INICIO_VIGENCIA on; ATIVO null or 1 means active.
CREATE SEQUENCE orvex_fin.sq_produto_financeiro;
CREATE TABLE orvex_fin.produto_financeiro (
    id_produto_financeiro      numeric(10)   PRIMARY KEY
                               DEFAULT nextval('orvex_fin.sq_produto_financeiro'),
    descricao                  varchar(60)   NOT NULL,
    operacao                   varchar(2)    DEFAULT 'DD' NOT NULL,
    ativo                      numeric(1),
    codigo_banco               numeric(3)    NOT NULL REFERENCES orvex_fin.banco,
    sequencial_conta_corrente  numeric(10)   NOT NULL REFERENCES orvex_fin.conta_corrente,
    inicio_vigencia            date          NOT NULL,
    id_rotina_calculo          numeric(6)    REFERENCES orvex_fin.rotina_calculo,
    float_dias                 numeric(3)    DEFAULT 0,
    percentual_cdi             numeric(9,4)  DEFAULT 0,
    spread                     numeric(9,4)  DEFAULT 0,
    tarifa                     numeric(15,2) DEFAULT 0,  -- per title
    tac                        numeric(15,2) DEFAULT 0,  -- fixed, per bordereau
    taxa                       numeric(15,2) DEFAULT 0,  -- other charges
    outras_tarifas             numeric(15,2) DEFAULT 0
);

-- Index values by day (the CDI among them).
CREATE TABLE orvex_fin.indice (
    codigo_indice  numeric(4)  PRIMARY KEY,
    descricao      varchar(60) NOT NULL
);
CREATE TABLE orvex_fin.movimento_indice (
    codigo_indice  numeric(4)    NOT NULL REFERENCES orvex_fin.indice,
    data           date          NOT NULL,
    valor          numeric(15,6) NOT NULL,
    PRIMARY KEY (codigo_indice, data)
);

-- The companies' financial parameters. GERA_MOVIMENTOBANC_LIB_CREDITO = 1: releasing a
-- bordereau's credit makes a bank movement, for bordereaux dated from
-- DATA_INCIO_MOVI_LIB_CREDITO on. The CONTA_CONTABIL_* columns hold account numbers
-- (ORVEX_FIS.CONTA_CONTABIL.CONTA).
CREATE TABLE orvex_fin.parametros (
    codigo_empresa                  numeric(4)  PRIMARY KEY REFERENCES orvex_fis.empresa,
    gera_movimentobanc_lib_credito  numeric(1),
    data_incio_movi_lib_credito     date,
    conta_contabil_valor_bruto      varchar(30),
    codigo_objeto_custo             numeric(10) REFERENCES orvex_ger.objeto_custo,
    conta_contabil_custo_registro   varchar(30),
    conta_contabil_juros            varchar(30),
    conta_contabil_tarifa           varchar(30),
    conta_contabil_recompra         varchar(30),
    conta_contabil_outras_taxas     varchar(30),
    produto_financeiro_cod_indice   numeric(4)  REFERENCES orvex_fin.indice
);

-- Bank movements; SITUACAO 'C' once reconciled with the statement. The account belongs to the
-- movement's company.
CREATE SEQUENCE orvex_fin.sq_movimento_bancario;
CREATE TABLE orvex_fin.movimento_bancario (
    sequencial_movimento_bancario  numeric(10)   PRIMARY KEY
                                   DEFAULT nextval('orvex_fin.sq_movimento_bancario'),
    codigo_empresa                 numeric(4)    NOT NULL REFERENCES orvex_fis.empresa,
    sequencial_conta_corrente      numeric(10)   NOT NULL,
    codigo_historico               numeric(6)    REFERENCES orvex_fin.historico_bancario,
    data                           date          NOT NULL,
    valor                          numeric(15,2) NOT NULL CHECK (valor <> 'NaN'),
    tipo                           char(1)       DEFAULT 'C' NOT NULL CHECK (tipo IN ('C', 'D')),
    situacao                       char(1)       DEFAULT 'A' NOT NULL,  -- A open, C reconciled
    documento                      varchar(30),
    codigo_conta_contabil          numeric(10)   REFERENCES orvex_fis.conta_contabil,
    codigo_objeto_custo            numeric(10)   REFERENCES orvex_ger.objeto_custo,
    CONSTRAINT movimento_bancario_empresa_key
        UNIQUE (sequencial_movimento_bancario, codigo_empresa),
    CONSTRAINT movimento_bancario_sequencial_conta_corrente_fkey
        FOREIGN KEY (sequencial_conta_corrente, codigo_empresa)
        REFERENCES orvex_fin.conta_corrente (sequencial_conta_corrente, codigo_empresa)
);

-- Bordereaux: titles discounted at a bank (CODIGO_BANCO, the account and the financial
-- product) or handed to a factoring company (CODIGO_FACTORING). The accounts and the movement
-- of the release are the bordereau's company's; a movement that releases a bordereau is removed
-- only by undoing the release.
CREATE SEQUENCE orvex_fin.sq_bordero;
CREATE TABLE orvex_fin.bordero (
    sequencial_bordero             numeric(10)   PRIMARY KEY,
    codigo_banco                   numeric(3)    REFERENCES orvex_fin.banco,
    codigo_empresa_coligada        numeric(4)    REFERENCES orvex_fis.empresa,
    codigo_factoring               numeric(6)    REFERENCES orvex_fin.factoring,
    codigo_carteira                numeric(4)    REFERENCES orvex_fin.carteira,
    codigo_empresa                 numeric(4)    NOT NULL REFERENCES orvex_fis.empresa,
    taxa                           numeric(15,2) DEFAULT 0 NOT NULL,
    data                           date,
    custo_registro                 numeric(15,2) DEFAULT 0 NOT NULL,
    codigo_representante           numeric(6),
    sequencial_agencia             numeric(10)   REFERENCES orvex_fin.agencia,
    valor_bruto                    numeric(15,2),
    valor_juros                    numeric(15,2),
    valor_tarifa                   numeric(15,2),
    recompra                       numeric(15,2),
    outras_taxas                   numeric(15,2),
    justificativa                  varchar(200),
    valor_liquido                  numeric(15,2),
    id_produto_financeiro          numeric(10)   REFERENCES orvex_fin.produto_financeiro,
    tarifa_titulo                  numeric(15,2),
    tac                            numeric(15,2),
    sequencial_conta_corrente      numeric(10),
    outras_taxas_produto           numeric(15,2),
    numero_bordero_banco           varchar(20),
    codigo_banco_movimento         numeric(3)    REFERENCES orvex_fin.banco,
    conta_corrente_movimento       numeric(10),
    codigo_historico               numeric(6)    REFERENCES orvex_fin.historico_bancario,
    codigo_conta_contabil          numeric(10)   REFERENCES orvex_fis.conta_contabil,
    codigo_objeto_custo            numeric(10)   REFERENCES orvex_ger.objeto_custo,
    data_liberacao_movimento       date,
    sequencial_movimento_bancario  numeric(10),
    usuario_liberacao              varchar(63),
    data_liberacao_usuario         timestamp(0),
    CONSTRAINT bordero_empresa_key UNIQUE (sequencial_bordero, codigo_empresa),
    CONSTRAINT bordero_sequencial_conta_corrente_fkey
        FOREIGN KEY (sequencial_conta_corrente, codigo_empresa)
        REFERENCES orvex_fin.conta_corrente (sequencial_conta_corrente, codigo_empresa),
    CONSTRAINT bordero_conta_corrente_movimento_fkey
        FOREIGN KEY (conta_corrente_movimento, codigo_empresa)
        REFERENCES orvex_fin.conta_corrente (sequencial_conta_corrente, codigo_empresa),
    CONSTRAINT bordero_sequencial_movimento_bancario_fkey
        FOREIGN KEY (sequencial_movimento_bancario, codigo_empresa)
        REFERENCES orvex_fin.movimento_bancario (sequencial_movimento_bancario, codigo_empresa)
);

-- A bordereau with what the list and the edit window show of it: the account numbers and
-- names, the kind of entity it was negotiated with and that entity. Read with the caller's
-- rights: the caller sees the bordereaux and accounts of its own companies only.
CREATE VIEW orvex_fin.v_bordero WITH (security_invoker = true) AS
    SELECT b.*,
           cc.numero_conta,
           cc.nome AS nome_conta,
           cm.numero_conta AS numero_conta_movimento,
           cm.nome AS nome_conta_movimento,
           CASE WHEN b.codigo_banco IS NOT NULL THEN 'BANCO'
                WHEN b.codigo_factoring IS NOT NULL THEN 'FACTORING'
                WHEN b.codigo_empresa_coligada IS NOT NULL THEN 'COLIGADA'
           END::varchar(10) AS tipo_entidade,
           CASE WHEN b.codigo_banco IS NOT NULL THEN b.codigo_banco || ' - ' || bc.nome
                WHEN b.codigo_factoring IS NOT NULL THEN b.codigo_factoring || ' - ' || f.razao_social
                WHEN b.codigo_empresa_coligada IS NOT NULL
                    THEN b.codigo_empresa_coligada || ' - ' || ec.razao_social
           END::varchar(80) AS negociado
      FROM orvex_fin.bordero b
      LEFT JOIN orvex_fin.conta_corrente cc ON cc.sequencial_conta_corrente = b.sequencial_conta_corrente
      LEFT JOIN orvex_fin.conta_corrente cm ON cm.sequencial_conta_corrente = b.conta_corrente_movimento
      LEFT JOIN orvex_fin.banco bc ON bc.codigo_banco = b.codigo_banco
      LEFT JOIN orvex_fin.factoring f ON f.codigo_factoring = b.codigo_factoring
      LEFT JOIN orvex_fis.empresa ec ON ec.codigo_empresa = b.codigo_empresa_coligada;

-- Receivable titles. CODIGO_EMPRESA_LOCAL is the company that holds the title;
-- SITUACAO_APROVACAO null or 'A' means approved; QR_CODE_ID_LOCATION is set when the boleto
-- carries a PIX QR code; SEQUENCIAL_BORDERO ties the title to a bordereau (null: free), always
-- one of the company that holds it, as the bordereau windows pick titles.
CREATE SEQUENCE orvex_fin.sq_titulo_receber;
CREATE TABLE orvex_fin.titulo_receber (
    sequencial_titulo_receber    numeric(10)   PRIMARY KEY
                                 DEFAULT nextval('orvex_fin.sq_titulo_receber'),
    numero_titulo                varchar(20)   NOT NULL,
    codigo_especie               varchar(3)    DEFAULT 'DM' NOT NULL,
    codigo_cliente               numeric(10)   REFERENCES orvex_ger.cliente,
    codigo_empenho               varchar(30),
    valor                        numeric(15,2) NOT NULL CHECK (valor > 0),
    codigo_empresa               numeric(4)    NOT NULL REFERENCES orvex_fis.empresa,
    codigo_empresa_local         numeric(4)    NOT NULL REFERENCES orvex_fis.empresa,
    data_emissao                 date,
    data_vencimento              date          NOT NULL,
    data_baixa                   date,
    juros                        numeric(15,2),
    valor_liquido                numeric(15,2),
    sequencial_bordero           numeric(10),
    situacao_aprovacao           char(1),
    qr_code_id_location          numeric(10),
    usuario_retorno_carteira     varchar(63),
    data_retorno_carteira        timestamp(0),
    retornado_carteira_cobranca  numeric(1)    DEFAULT 0,
    CONSTRAINT titulo_receber_sequencial_bordero_fkey
        FOREIGN KEY (sequencial_bordero, codigo_empresa_local)
        REFERENCES orvex_fin.bordero (sequencial_bordero, codigo_empresa)
);
CREATE INDEX titulo_receber_bordero ON orvex_fin.titulo_receber (sequencial_bordero);
CREATE INDEX titulo_receber_numero ON orvex_fin.titulo_receber (codigo_empresa_local, numero_titulo);

-- Collection instructions, and each bank's code of them.
CREATE TABLE orvex_fin.instrucao_cobranca (
    codigo_instrucao_cobranca  numeric(4)  PRIMARY KEY,
    descricao                  varchar(60) NOT NULL
);
CREATE TABLE orvex_fin.instrucao_banco (
    codigo_banco               numeric(3) NOT NULL REFERENCES orvex_fin.banco,
    codigo_instrucao_cobranca  numeric(4) NOT NULL REFERENCES orvex_fin.instrucao_cobranca,
    codigo_instrucao           numeric(4) NOT NULL,  -- the bank's own code
    PRIMARY KEY (codigo_banco, codigo_instrucao_cobranca)
);

-- Remittance files sent to a bank.
CREATE SEQUENCE orvex_fin.sq_remessa;
CREATE TABLE orvex_fin.remessa (
    sequencial_remessa  numeric(10)  PRIMARY KEY DEFAULT nextval('orvex_fin.sq_remessa'),
    numero_remessa      numeric(10)  NOT NULL,
    data                timestamp(0) NOT NULL,
    codigo_banco        numeric(3)   NOT NULL REFERENCES orvex_fin.banco,
    codigo_empresa      numeric(4)   NOT NULL REFERENCES orvex_fis.empresa
);

-- The instructions given for a title; a remittance sent them to the bank, and a bordereau
-- may have been the reason (SEQUENCIAL_BORDERO).
CREATE SEQUENCE orvex_fin.sq_instrucao_titulo;
CREATE TABLE orvex_fin.instrucao_titulo (
    sequencial_instrucao_titulo  numeric(10) PRIMARY KEY
                                 DEFAULT nextval('orvex_fin.sq_instrucao_titulo'),
    sequencial_titulo_receber    numeric(10) NOT NULL REFERENCES orvex_fin.titulo_receber,
    codigo_instrucao_cobranca    numeric(4)  NOT NULL REFERENCES orvex_fin.instrucao_cobranca,
    sequencial_remessa           numeric(10) REFERENCES orvex_fin.remessa,
    sequencial_bordero           numeric(10) REFERENCES orvex_fin.bordero
);
CREATE INDEX instrucao_titulo_titulo ON orvex_fin.instrucao_titulo (sequencial_titulo_receber);
CREATE INDEX instrucao_titulo_remessa ON orvex_fin.instrucao_titulo (sequencial_remessa);
CREATE INDEX instrucao_titulo_bordero ON orvex_fin.instrucao_titulo (sequencial_bordero);
