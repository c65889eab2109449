-- What belongs to one database session only: the host's session rows (orvex.orvex_session)
-- and the package state of PKG_ORVEX (current company, current program). Oracle keeps these
-- per session by itself; here the rows carry the session's key and are reached only through
-- a view or package routines that filter on it, so no session reads or deletes another's.

-- The session's key: the backend's pid with its start time (a pid alone is reused). It runs as
-- its owner, who may always read the start time: the key stays the same whatever role the
-- session has set and whoever calls (the owner reads every session's statistics).
CREATE FUNCTION orvex.sessao_atual() RETURNS text
    LANGUAGE sql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
AS $$
    SELECT pg_backend_pid()::text || '@' ||
           coalesce((SELECT extract(epoch FROM a.backend_start)::text
                       FROM pg_stat_get_activity(pg_backend_pid()) a), '')
$$;

-- Rows of every session; nobody but the owner reads this table directly.
CREATE TABLE orvex.orvex_session_dados (
    sessao   text          NOT NULL DEFAULT orvex.sessao_atual(),
    name     varchar(100)  NOT NULL,
    n_value  numeric,
    c_value  varchar(4000)
);
CREATE INDEX orvex_session_dados_sessao ON orvex.orvex_session_dados (sessao);

-- The suite's session table: this session's rows only. Rows inserted through it take the
-- session's key; the check option refuses anything that would leave the session.
CREATE VIEW orvex.orvex_session AS
    SELECT name, n_value, c_value
      FROM orvex.orvex_session_dados
     WHERE sessao = orvex.sessao_atual()
    WITH CASCADED CHECK OPTION;

-- Package variables of PKG_ORVEX, by session.
CREATE TABLE orvex.sessao_estado (
    sessao  text         NOT NULL DEFAULT orvex.sessao_atual(),
    nome    varchar(30)  NOT NULL,
    valor   varchar(4000),
    PRIMARY KEY (sessao, nome)
);

-- Sessions that ended leave rows behind; they are removed whenever rows are written.
-- Only rows whose backend no longer exists go, so a live session never loses its own.
CREATE FUNCTION orvex.limpa_sessoes_encerradas() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    DELETE FROM orvex.orvex_session_dados d
     WHERE NOT EXISTS (SELECT 1 FROM pg_stat_get_activity(NULL) a
                        WHERE a.pid = split_part(d.sessao, '@', 1)::int);
    DELETE FROM orvex.sessao_estado d
     WHERE NOT EXISTS (SELECT 1 FROM pg_stat_get_activity(NULL) a
                        WHERE a.pid = split_part(d.sessao, '@', 1)::int);
    RETURN NULL;
END
$$;

CREATE TRIGGER orvex_session_dados_limpa AFTER INSERT ON orvex.orvex_session_dados
    FOR EACH STATEMENT EXECUTE FUNCTION orvex.limpa_sessoes_encerradas();
CREATE TRIGGER sessao_estado_limpa AFTER INSERT ON orvex.sessao_estado
    FOR EACH STATEMENT EXECUTE FUNCTION orvex.limpa_sessoes_encerradas();
