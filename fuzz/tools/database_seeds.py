# Writes the seed files of the preset_database target into the folder given:
# small SQLite files (512-byte pages) with the product's tables, read from
# DatabaseSchema.cpp, at the current, an old and a later version, with missing
# tables, a view where a table should be, cut short, and not a database.
#   python3 fuzz/tools/database_seeds.py fuzz/corpus/preset_database
import re, sqlite3, os, sys
src = open('jucenorvanelib/src/PresetBrowser/DatabaseSchema.cpp').read()
body = src[src.index('tables = {'):src.index('};', src.index('tables = {'))]
stmts = []
for m in re.finditer(r'\{"(\w+)",\s*((?:"(?:[^"\\]|\\.)*"\s*)+)\}', body):
    lits = re.findall(r'"((?:[^"\\]|\\.)*)"', m.group(2))
    stmts.append((m.group(1), ''.join(lits).replace('\\t', '\t')))
assert len(stmts) == 12, len(stmts)
out = sys.argv[1]
def make(name, version, tables, rows=()):
    p = os.path.join(out, name)
    if os.path.exists(p): os.remove(p)
    c = sqlite3.connect(p)
    c.execute('PRAGMA page_size = 512')
    for t, s in stmts:
        if t in tables: c.execute(s)
    for r in rows: c.execute(r)
    c.execute('PRAGMA user_version = %d' % version)
    c.commit(); c.execute('VACUUM'); c.close()
    return p
allt = [t for t, _ in stmts]
p = make('seed-current', 20, allt, [
  "INSERT INTO Status VALUES ('DBUpdate', 'held 4242 17 boot ns', '1')",
  "INSERT INTO Status VALUES ('UpdateCounter', 'x', 'not a number')",
  "INSERT INTO Instruments VALUES (1, 'Polyvault 3', '3.2', 4)",
  "INSERT INTO Packs VALUES (1, 'Bank', 0)",
  "INSERT INTO Preset_Id (key_id, name, type, instrument_key, sound_designer, pack, file_path, time_last_save) VALUES (1, 'Lead', 0, 1, 0, 1, 'Polyvault 3/User/Bank/Lead', '0')",
  "INSERT INTO Playlists VALUES (1, 'Live', 0, 1, 0)",
  "INSERT INTO Preset_Playlists VALUES (1, 1, 1, 0)",
  "INSERT INTO Preset_Playlists VALUES (2, -1, 1, 1)",
])
data = open(p, 'rb').read()
open(os.path.join(out, 'seed-truncated'), 'wb').write(data[:1024])
make('seed-old-version', 7, ['Status'])
make('seed-missing-tables', 20, ['Status', 'Playlists'])
make('seed-later-version', 25, ['Status'])
make('seed-view-named-like-a-table', 0, [], ["CREATE TABLE Other (a)", "CREATE VIEW Status AS SELECT 1 AS name"])
open(os.path.join(out, 'seed-not-a-database'), 'wb').write(b'SQLite format 3\x00' + b'\x02\x00' + b'\x01' * 80)
