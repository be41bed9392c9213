-- One column of every field type the data layer knows, with a few rows of
-- ordinary, negative, large, rounding and empty values.
CREATE TABLE "types" (
  "Id"      INTEGER PRIMARY KEY AUTOINCREMENT,
  "Count"   INTEGER,
  "Small"   SMALLINT,
  "Big"     BIGINT,
  "Word"    WORD,
  "Flag"    BOOLEAN,
  "Price"   MONEY,
  "Amount"  DECIMAL(12,2),
  "Ratio"   REAL,
  "Remark"  MEMO,
  "Photo"   IMAGE,
  "Data"    BLOB,
  "Stamp"   DATETIME,
  "Day"     DATE,
  "Clock"   TIME,
  "Label"   VARCHAR(20),
  "Loose"
);

INSERT INTO "types" ("Count", "Small", "Big", "Word", "Flag", "Price", "Amount", "Ratio", "Remark", "Photo", "Data",
                     "Stamp", "Day", "Clock", "Label", "Loose") VALUES
(12, 3, 9000000001, 65535, 1, 19.99, 1234.5, 0.125,
 'A short remark.', X'89504E470D0A1A0A', X'00FF10', '2025-01-31 08:15:00', '2025-01-31', '08:15:00', 'First', 'a'),
(-7, -2, -42, 0, 0, 0.5, -0.25, 2.5,
 'A remark long enough to run past the width of its column in the report and the grid.', NULL, X'01',
 '2025-02-28 23:59:59', '2025-02-28', '23:59:59', 'Second', 7),
(1500, 120, 1234567890123, 1000, 1, 1250.005, 98765.43, -3.75,
 NULL, X'89504E47', NULL, '2024-12-24 12:00:00', '2024-12-24', '12:00:00', 'Third row', 2.5),
(NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
 NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
(0, 0, 0, 1, 0, 1000000, 0.01, 1234567.891,
 'Last remark.', NULL, NULL, '2000-02-29 00:00:01', '2000-02-29', '00:00:01', 'Fifth', X'AB'),
(999999, 32000, 1, 2, 1, 2.675, 0.005, 0.5,
 'Zürich, Ærø and Łódź.', NULL, NULL, '2025-07-04 18:30:00', '2025-07-04', '18:30:00', 'Sixth', NULL);
