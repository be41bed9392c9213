-- 320 generated rows of a harbour's catch log: enough for more than ten pages.
CREATE TABLE "long" (
  "Trip"    INTEGER,
  "Boat"    VARCHAR(20),
  "Boxes"   INTEGER,
  "Weight"  REAL,
  "Value"   MONEY
);

WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 320)
INSERT INTO "long" ("Trip", "Boat", "Boxes", "Weight", "Value")
SELECT i,
       CASE i % 4 WHEN 0 THEN 'Morning Star' WHEN 1 THEN 'Grey Heron' WHEN 2 THEN 'North Light' ELSE 'Tern' END,
       (i * 37) % 90 + 1,
       ((i * 7919) % 100000) / 7.0,
       ((i * 104729) % 1000000) / 100.0
FROM n;
