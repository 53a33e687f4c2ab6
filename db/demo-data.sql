-- Demo data for a station pair: the main station (origem 1) and the auxiliary one (origem 2),
-- which share one concentrator. Load it after schema.sql into an empty database. The fill
-- counter seq_bicos is left empty: the first fill is number 1.

INSERT INTO cad_produto (idt, descricao) VALUES
    (1, 'Gasolina Comum'),
    (2, 'Gasolina Aditivada Pódium'),
    (3, 'Etanol Hidratado Combustível'),
    (4, 'Óleo Diesel S-10'),
    (5, 'Óleo Diesel S-500 Comercial'),
    (6, 'Gás Natural Veicular');

-- Sale prices per station, four decimals as the back office keeps them.
INSERT INTO estoque (codigo, origem, preco_vendaV) VALUES
    (1, 1, 5.8990), (2, 1, 6.1490), (3, 1, 3.9790), (4, 1, 6.0890), (5, 1, 5.9290),
    (1, 2, 5.8790), (3, 2, 3.9590), (4, 2, 6.0690), (6, 2, 4.6990);

-- Nozzles: one code per nozzle across the concentrator ("01".."08"), pump numbers distinct
-- between the stations so that each pump belongs to exactly one of them.
INSERT INTO cad_bomba (bomba, origem, equivalente, idt_produto, data_exc, ativa) VALUES
    (1, 1, '01', 1, NULL, 'S'),
    (2, 1, '02', 2, NULL, 'S'),
    (3, 1, '03', 3, NULL, 'S'),
    (4, 1, '04', 4, NULL, 'S'),
    (5, 2, '05', 1, NULL, 'S'),
    (6, 2, '06', 3, NULL, 'S'),
    (7, 2, '07', 4, NULL, 'S'),
    (8, 2, '08', 6, NULL, 'S'),
    -- a diesel pump taken out of service last year and a spare one never connected
    (9, 1, NULL, 5, '2023-11-30', 'S'),
    (10, 2, NULL, 1, NULL, 'N');

-- The cash days: yesterday closed, today with its morning and afternoon shifts open.
INSERT INTO caixa (origem, data, turno) VALUES
    (1, CURRENT_DATE - INTERVAL 1 DAY, 1),
    (1, CURRENT_DATE - INTERVAL 1 DAY, 2),
    (1, CURRENT_DATE, 1),
    (1, CURRENT_DATE, 2),
    (2, CURRENT_DATE - INTERVAL 1 DAY, 1),
    (2, CURRENT_DATE, 1),
    (2, CURRENT_DATE, 2);
