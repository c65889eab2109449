-- Owners of the suite's objects, and the packages the module calls.
CREATE SCHEMA orvex;      -- general: session table, configuration, users and their rights
CREATE SCHEMA orvex_fin;  -- finance: banks, accounts, post-dated cheques, custody
CREATE SCHEMA orvex_fis;  -- fiscal: companies
CREATE SCHEMA orvex_ger;  -- management: customers
CREATE SCHEMA pkg_orvex;  -- package ORVEX.PKG_ORVEX: the session's company and rights
