-- Banks, current accounts, post-dated cheques and their custody at the bank: the batches
-- sent in a remittance file, their items, and the return files with the items they confirm.

CREATE TABLE orvex_fin.banco (
    codigo_banco  numeric(3)  PRIMARY KEY,
    nome          varchar(60) NOT NULL
);

CREATE SEQUENCE orvex_fin.sq_agencia;
CREATE TABLE orvex_fin.agencia (
    sequencial_agencia  numeric(10) PRIMARY KEY DEFAULT nextval('orvex_fin.sq_agencia'),
    codigo_banco        numeric(3)  NOT NULL REFERENCES orvex_fin.banco,
    codigo_agencia      numeric(5)  NOT NULL,
    digito_agencia      varchar(1),
    nome                varchar(60) NOT NULL,
    UNIQUE (codigo_banco, codigo_agencia)
);

-- A company's account at an agency. The custody codes are the ones the bank gave the
-- company for its cheque-custody service.
CREATE SEQUENCE orvex_fin.sq_conta_corrente;
CREATE TABLE orvex_fin.conta_corrente (
    sequencial_conta_corrente  numeric(10) PRIMARY KEY
                               DEFAULT nextval('orvex_fin.sq_conta_corrente'),
    sequencial_agencia         numeric(10) NOT NULL REFERENCES orvex_fin.agencia,
    codigo_empresa             numeric(4)  NOT NULL REFERENCES orvex_fis.empresa,
    numero_conta               varchar(15) NOT NULL,
    digito                     varchar(2),
    nome                       varchar(60) NOT NULL,
    ativa                      char(1)     DEFAULT 'S' NOT NULL CHECK (ativa IN ('S', 'N')),
    codigo_empresa_custodia    numeric(6),
    codigo_filial_custodia     numeric(5),
    -- Rows that name an account name it with their company (a key of their own), so an
    -- account is never named from another company.
    CONSTRAINT conta_corrente_empresa_key UNIQUE (sequencial_conta_corrente, codigo_empresa)
);

-- Post-dated cheques received. CODIGO_BARRA is the magnetic-ink line as the suite stores it
-- (30 characters): 1-3 bank, 4-7 agency, 8 C2, 9-11 clearing office, 12-17 cheque number,
-- 18 cheque type, 19 C1, 20-29 account, 30 C3. The issuer is a customer when
-- CODIGO_CLIENTE_EMITENTE is set; the issuer's name and CPF/CNPJ are kept either way.
CREATE SEQUENCE orvex_fin.sq_cheque_pre;
CREATE TABLE orvex_fin.cheque_pre (
    sequencial_cheque_pre    numeric(10)   PRIMARY KEY DEFAULT nextval('orvex_fin.sq_cheque_pre'),
    codigo_empresa           numeric(4)    NOT NULL REFERENCES orvex_fis.empresa,
    codigo_cliente_emitente  numeric(10)   REFERENCES orvex_ger.cliente,
    nome_emitente            varchar(60)   NOT NULL,
    tipo_pessoa_emitente     char(1)       NOT NULL CHECK (tipo_pessoa_emitente IN ('F', 'J')),
    cgc_emitente             varchar(14)   NOT NULL,  -- CPF (11) or CNPJ (14), digits only
    codigo_barra             varchar(30)   NOT NULL,
    numero_cheque            varchar(6),
    valor                    numeric(15,2) NOT NULL CHECK (valor > 0),
    data                     date          NOT NULL,  -- issue date
    vencimento               date          NOT NULL,  -- good-for date
    UNIQUE (codigo_barra)
);

-- A custody batch: the cheques handed to the bank in one remittance file.
CREATE SEQUENCE orvex_fin.sq_custodia_cheque;
CREATE TABLE orvex_fin.custodia_cheque (
    id_custodia_cheque         numeric(10) PRIMARY KEY DEFAULT nextval('orvex_fin.sq_custodia_cheque'),
    codigo_empresa             numeric(4)  NOT NULL REFERENCES orvex_fis.empresa,
    sequencial_conta_corrente  numeric(10) NOT NULL,
    data_cadastro              timestamp(0) DEFAULT localtimestamp(0) NOT NULL,
    data_envio                 timestamp(0),  -- when the remittance was written
    nome_arquivo               varchar(255),
    CONSTRAINT custodia_cheque_sequencial_conta_corrente_fkey
        FOREIGN KEY (sequencial_conta_corrente, codigo_empresa)
        REFERENCES orvex_fin.conta_corrente (sequencial_conta_corrente, codigo_empresa)
);

CREATE SEQUENCE orvex_fin.sq_custodia_cheque_item;
CREATE TABLE orvex_fin.custodia_cheque_item (
    id_custodia_cheque_item  numeric(13) PRIMARY KEY
                             DEFAULT nextval('orvex_fin.sq_custodia_cheque_item'),
    id_custodia_cheque       numeric(10) NOT NULL REFERENCES orvex_fin.custodia_cheque ON DELETE CASCADE,
    sequencial_cheque_pre    numeric(10) NOT NULL REFERENCES orvex_fin.cheque_pre,
    UNIQUE (id_custodia_cheque, sequencial_cheque_pre)
);
CREATE INDEX custodia_cheque_item_cheque ON orvex_fin.custodia_cheque_item (sequencial_cheque_pre);

-- A return file from the bank, for one account; its items name the custody items returned.
CREATE SEQUENCE orvex_fin.sq_custodia_cheque_retorno;
CREATE TABLE orvex_fin.custodia_cheque_retorno (
    id_custodia_cheque_retorno  numeric(10) PRIMARY KEY
                                DEFAULT nextval('orvex_fin.sq_custodia_cheque_retorno'),
    codigo_empresa              numeric(4)  NOT NULL REFERENCES orvex_fis.empresa,
    sequencial_conta_corrente   numeric(10) NOT NULL,
    codigo_agencia              numeric(5)  NOT NULL,
    numero_conta                numeric(13) NOT NULL,
    nome_arquivo                varchar(255),
    data_retorno                timestamp(0) DEFAULT localtimestamp(0) NOT NULL,
    CONSTRAINT custodia_cheque_retorno_sequencial_conta_corrente_fkey
        FOREIGN KEY (sequencial_conta_corrente, codigo_empresa)
        REFERENCES orvex_fin.conta_corrente (sequencial_conta_corrente, codigo_empresa)
);

CREATE SEQUENCE orvex_fin.sq_custodia_retorno_item;
CREATE TABLE orvex_fin.custodia_cheque_retorno_item (
    id_custodia_retorno_item    numeric(10) PRIMARY KEY
                                DEFAULT nextval('orvex_fin.sq_custodia_retorno_item'),
    id_custodia_cheque_retorno  numeric(10) NOT NULL
                                REFERENCES orvex_fin.custodia_cheque_retorno ON DELETE CASCADE,
    id_custodia_cheque_item     numeric(13) NOT NULL REFERENCES orvex_fin.custodia_cheque_item
);
CREATE INDEX custodia_retorno_item_item ON orvex_fin.custodia_cheque_retorno_item (id_custodia_cheque_item);
