-- Demo data: enough to run the module's windows and the custody files.

-- Logins of the demo. No password: the private cluster trusts its own Unix socket; a real
-- deployment sets passwords (or certificates) as a setting of its own.
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'orvex_demo') THEN
        CREATE ROLE orvex_demo LOGIN IN ROLE orvex_user;
    END IF;
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'orvex_consulta') THEN
        CREATE ROLE orvex_consulta LOGIN IN ROLE orvex_user;
    END IF;
END
$$;
-- As every user of the suite (README, "Rights"): a wait for a lock ends, and so does a
-- transaction left open; one login holds at most ten connections, so it cannot take the
-- others'.
ALTER ROLE orvex_demo CONNECTION LIMIT 10;
ALTER ROLE orvex_consulta CONNECTION LIMIT 10;
ALTER ROLE orvex_demo SET lock_timeout = '10s';
ALTER ROLE orvex_demo SET idle_in_transaction_session_timeout = '15min';
ALTER ROLE orvex_consulta SET lock_timeout = '10s';
ALTER ROLE orvex_consulta SET idle_in_transaction_session_timeout = '15min';

-- A small 24-bit bitmap (BMP): a frame, a fill colour and a diagonal band.
CREATE FUNCTION pg_temp.bitmap(w int, h int, r int, g int, b int) RETURNS bytea
    LANGUAGE plpgsql
AS $$
DECLARE
    row_size int := ((w * 3 + 3) / 4) * 4;
    total int := 54 + row_size * h;
    v bytea := decode(repeat('00', total), 'hex');
    x int;
    y int;
    o int;
    cr int;
    cg int;
    cb int;
BEGIN
    v := set_byte(set_byte(v, 0, 66), 1, 77);  -- "BM"
    FOR x IN 0..3 LOOP
        v := set_byte(v, 2 + x, (total >> (8 * x)) & 255);       -- file size
        v := set_byte(v, 18 + x, (w >> (8 * x)) & 255);          -- width
        v := set_byte(v, 22 + x, (h >> (8 * x)) & 255);          -- height
        v := set_byte(v, 34 + x, ((row_size * h) >> (8 * x)) & 255);
    END LOOP;
    v := set_byte(v, 10, 54);  -- pixel data offset
    v := set_byte(v, 14, 40);  -- header size
    v := set_byte(v, 26, 1);   -- planes
    v := set_byte(v, 28, 24);  -- bits per pixel
    FOR y IN 0..h - 1 LOOP
        FOR x IN 0..w - 1 LOOP
            IF x = 0 OR y = 0 OR x = w - 1 OR y = h - 1 THEN
                cr := 0; cg := 0; cb := 0;
            ELSIF abs(x - y * w / h) < 3 THEN
                cr := 255; cg := 255; cb := 255;
            ELSE
                cr := r; cg := g; cb := b;
            END IF;
            o := 54 + y * row_size + x * 3;
            v := set_byte(set_byte(set_byte(v, o, cb), o + 1, cg), o + 2, cr);
        END LOOP;
    END LOOP;
    RETURN v;
END
$$;

INSERT INTO orvex_fis.empresa (codigo_empresa, razao_social, nome_fantasia, cgc, cidade, uf, logotipo)
VALUES (1, 'Orvex Demonstração Ltda', 'ORVEX DEMO', '11222333000181', 'São Paulo', 'SP',
        pg_temp.bitmap(48, 24, 30, 60, 160)),
       (2, 'Comercial Exemplo S.A.', 'EXEMPLO', '44555666000120', 'Curitiba', 'PR',
        pg_temp.bitmap(48, 24, 20, 130, 60)),
       (3, 'Indústria Sem Logotipo Ltda', 'SEM LOGO', '77888999000152', 'Recife', 'PE', NULL);

INSERT INTO orvex.config_orvex (nome_sistema, versao, plano_contas_unificado)
VALUES ('ORVEX', '5.0', 0);

-- Users: the cluster's owner (the tests and the host run as it) administers everything;
-- orvex_demo works in companies 1 and 2 and may not delete outside the bordereau window;
-- orvex_consulta only looks, in company 1.
INSERT INTO orvex.usuario (usuario, nome, administrador)
VALUES ('postgres', 'Administrador', 1),
       ('orvex_demo', 'Usuário de Demonstração', 0),
       ('orvex_consulta', 'Usuário de Consulta', 0);
INSERT INTO orvex.usuario_empresa VALUES ('orvex_demo', 1), ('orvex_demo', 2), ('orvex_consulta', 1);
INSERT INTO orvex.permissao_programa (usuario, programa, no_insert, no_update, no_delete)
VALUES ('orvex_demo', '*', 0, 0, 1),
       ('orvex_demo', 'TF_BORDERO', 0, 0, 0),
       ('orvex_consulta', '*', 1, 1, 1);

INSERT INTO orvex_ger.cliente (codigo_cliente, razao_social, tipo_pessoa, cgc, cidade, uf)
VALUES (1001, 'João da Silva', 'F', '12345678909', 'São Paulo', 'SP'),
       (1002, 'Mercado Bom Preço Ltda', 'J', '11444777000161', 'Campinas', 'SP');

INSERT INTO orvex_fin.banco (codigo_banco, nome)
VALUES (237, 'Banco Bradesco S.A.'), (341, 'Itaú Unibanco S.A.'), (104, 'Caixa Econômica Federal');

INSERT INTO orvex_fin.agencia (codigo_banco, codigo_agencia, digito_agencia, nome)
VALUES (237, 1234, '5', 'Agência Centro'),
       (341, 123, '0', 'Agência Paulista');

INSERT INTO orvex_fin.conta_corrente (sequencial_agencia, codigo_empresa, numero_conta, digito,
                                      nome, codigo_empresa_custodia, codigo_filial_custodia)
VALUES (1, 1, '12345', '6', 'Bradesco Movimento', 4321, 12),
       (2, 1, '98765', '4', 'Itaú Cobrança', NULL, NULL),
       (1, 2, '55555', '0', 'Bradesco Exemplo', 8765, 3);

-- Three cheques of company 1: a customer with a CPF, a customer with a CNPJ and an
-- issuer who is not a customer.
INSERT INTO orvex_fin.cheque_pre (codigo_empresa, codigo_cliente_emitente, nome_emitente,
                                  tipo_pessoa_emitente, cgc_emitente, codigo_barra,
                                  numero_cheque, valor, data, vencimento)
VALUES (1, 1001, 'João da Silva', 'F', '12345678909',
        '341' || '0123' || '4' || '018' || '000101' || '5' || '7' || '0000123456' || '8',
        '000101', 1500.00, '2024-05-02', '2024-06-15'),
       (1, 1002, 'Mercado Bom Preço Ltda', 'J', '11444777000161',
        '237' || '4567' || '1' || '237' || '002233' || '5' || '9' || '0007654321' || '2',
        '002233', 12345.67, '2024-05-03', '2024-07-01'),
       (1, NULL, 'Maria Souza', 'F', '98765432100',
        '104' || '0999' || '3' || '041' || '045678' || '5' || '0' || '0000987654' || '1',
        '045678', 250.00, '2024-05-04', '2024-05-31');

-- A custody batch at the Bradesco account, with the three cheques.
INSERT INTO orvex_fin.custodia_cheque (codigo_empresa, sequencial_conta_corrente, data_cadastro,
                                       data_envio)
VALUES (1, 1, '2024-05-10 09:00:00', '2024-05-10 14:30:15');
INSERT INTO orvex_fin.custodia_cheque_item (id_custodia_cheque, sequencial_cheque_pre)
VALUES (1, 1), (1, 2), (1, 3);

-- The header of a return from that account, with no item read yet.
INSERT INTO orvex_fin.custodia_cheque_retorno (codigo_empresa, sequencial_conta_corrente,
                                               codigo_agencia, numero_conta, nome_arquivo,
                                               data_retorno)
VALUES (1, 1, 1234, 12345, 'CUSTODIA_RETORNO.RET', '2024-05-13 08:00:00');
