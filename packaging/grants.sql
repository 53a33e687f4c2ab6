-- The database user TankWarden logs in as, with only the privileges it needs.
-- Run it in the station's database, as an administrator:
--     mariadb posto < /opt/tankwarden/db/grants.sql
-- It names the program's default user and password. With other ones (keys User and
-- Password in section [Mysql] of tankwarden.ini), change them here first. 'localhost'
-- covers a program on the database machine connecting through the local socket; for one
-- on another machine (or through 127.0.0.1 on a server that does not resolve names), name
-- its address instead, for instance 'reravozuv'@'192.168.0.%'.

CREATE USER IF NOT EXISTS 'reravozuv'@'localhost' IDENTIFIED BY 'k7254p39';

-- Read: pumps, prices, products, cash days and shifts.
GRANT SELECT ON cad_bomba TO 'reravozuv'@'localhost';
GRANT SELECT ON estoque TO 'reravozuv'@'localhost';
GRANT SELECT ON cad_produto TO 'reravozuv'@'localhost';
GRANT SELECT ON caixa TO 'reravozuv'@'localhost';
-- Write: one row per fill in each.
GRANT INSERT ON bicos TO 'reravozuv'@'localhost';
GRANT INSERT ON log TO 'reravozuv'@'localhost';
-- The fill counter: read and advanced under a table lock; its row is created when missing.
GRANT SELECT, INSERT, UPDATE ON seq_bicos TO 'reravozuv'@'localhost';
-- The lock on seq_bicos, and the price window's private list (temporary table tmp_bomba).
-- Both are database-level privileges; "ON *" is the database the script runs in.
GRANT LOCK TABLES, CREATE TEMPORARY TABLES ON * TO 'reravozuv'@'localhost';
