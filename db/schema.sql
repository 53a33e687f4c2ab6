-- The back-office tables that TankWarden reads and writes. The back office owns them; this
-- file gives a database the columns, types and keys the program relies on, for tests, the
-- demo and a station set up from scratch.

CREATE TABLE IF NOT EXISTS cad_produto (
    idt       INT NOT NULL PRIMARY KEY,
    descricao VARCHAR(120) NOT NULL DEFAULT ''
) DEFAULT CHARSET = utf8mb4;

-- One row per pump (nozzle) and station; deleted pumps keep their row with data_exc set.
CREATE TABLE IF NOT EXISTS cad_bomba (
    id          INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    bomba       INT NOT NULL,
    origem      INT NOT NULL,
    equivalente VARCHAR(10) NULL,
    idt_produto INT NULL,
    data_exc    DATE NULL,
    ativa       CHAR(1) NOT NULL DEFAULT 'S',
    KEY cad_bomba_origem_bomba (origem, bomba),
    KEY cad_bomba_equivalente (equivalente)
) DEFAULT CHARSET = utf8mb4;

-- Stock and sale price of each product at each station.
CREATE TABLE IF NOT EXISTS estoque (
    codigo       INT NOT NULL,
    origem       INT NOT NULL,
    preco_vendaV DECIMAL(15, 4) NULL,
    PRIMARY KEY (codigo, origem)
) DEFAULT CHARSET = utf8mb4;

-- Cash days and their shifts, per station.
CREATE TABLE IF NOT EXISTS caixa (
    id     INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    origem INT NOT NULL,
    data   DATE NOT NULL,
    turno  INT NOT NULL,
    KEY caixa_origem_data (origem, data)
) DEFAULT CHARSET = utf8mb4;

-- The recorded fills. Amounts hold any value of the 64-bit fixed-point fields.
CREATE TABLE IF NOT EXISTS bicos (
    id             INT NOT NULL PRIMARY KEY,
    origem         INT NOT NULL,
    data           DATE NULL,
    hora           TIME NULL,
    bico           INT NOT NULL,
    pulsos         INT NOT NULL DEFAULT 0,
    valor_unitario DECIMAL(19, 3) NOT NULL DEFAULT 0,
    quantidade     DECIMAL(18, 2) NOT NULL DEFAULT 0,
    valor_total    DECIMAL(18, 2) NOT NULL DEFAULT 0,
    encerrante     DECIMAL(18, 2) NOT NULL DEFAULT 0,
    data_caixa     DATE NULL,
    turno_caixa    INT NOT NULL DEFAULT 0
) DEFAULT CHARSET = utf8mb4;

-- The back office's journal of statements.
CREATE TABLE IF NOT EXISTS log (
    id      INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    envio   INT NOT NULL DEFAULT 0,
    data    DATETIME NULL,
    usuario VARCHAR(30) NULL,
    modulo  VARCHAR(30) NULL,
    origem  INT NULL,
    itens   INT NOT NULL DEFAULT 0,
    str_sql TEXT NULL
) DEFAULT CHARSET = utf8mb4;

-- The fill counter: one row, the last number handed out.
CREATE TABLE IF NOT EXISTS seq_bicos (
    sequencia INT NULL
) DEFAULT CHARSET = utf8mb4;
