<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>DesktopEntry</name>
    <message>
        <source>Korvane Setup</source>
        <translation>Korvane Setup</translation>
    </message>
    <message>
        <source>Setup Assistant</source>
        <translation>Einrichtungsassistent</translation>
    </message>
    <message>
        <source>Build Korvane on this computer from your own game files</source>
        <translation>Korvane auf diesem Computer aus deinen eigenen Spieldateien erstellen</translation>
    </message>
    <message>
        <source>build;setup;korvane;</source>
        <translation>erstellen;einrichten;bauen;build;setup;korvane;</translation>
    </message>
    <message>
        <source>Korvane Setup walks you through six short pages and builds Korvane, a native app, on your own computer from your own game dump and keys. It checks the prerequisites, runs the build tool of its kit with live output and a stage display, lets you cancel and resume at any time, and finally opens or moves the finished app.</source>
        <translation>Korvane Setup führt dich durch sechs kurze Seiten und erstellt Korvane, eine native App, auf deinem eigenen Computer aus deinem eigenen Dump und deinen Schlüsseln. Es prüft die Voraussetzungen, führt das Build-Werkzeug seines Kits mit Live-Ausgabe und Stufenanzeige aus, lässt dich jederzeit abbrechen und fortsetzen und öffnet oder verschiebt zum Schluss die fertige App.</translation>
    </message>
    <message>
        <source>Nothing from the game is included. Your files are passed to the build tool by path only.</source>
        <translation>Nichts aus dem Spiel ist enthalten. Deine Dateien werden dem Build-Werkzeug nur als Pfad übergeben.</translation>
    </message>
    <message>
        <source>The welcome page</source>
        <translation>Die Willkommensseite</translation>
    </message>
    <message>
        <source>The prerequisites checked</source>
        <translation>Die geprüften Voraussetzungen</translation>
    </message>
    <message>
        <source>A build running, with its stages and live output</source>
        <translation>Ein laufender Build mit seinen Stufen und der Live-Ausgabe</translation>
    </message>
</context>
<context>
    <name>kvn::Application</name>
    <message>
        <source>Show</source>
        <translation>Anzeigen</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
</context>
<context>
    <name>kvn::BuildPage</name>
    <message>
        <source>Ready. Finished stages from an earlier run are skipped, so this also resumes a build.</source>
        <translation>Bereit. Fertige Stufen eines früheren Laufs werden übersprungen, so wird ein Build auch fortgesetzt.</translation>
    </message>
    <message>
        <source>Starting...</source>
        <translation>Wird gestartet …</translation>
    </message>
    <message>
        <source>Stage %1 of %2: %3</source>
        <translation>Stufe %1 von %2: %3</translation>
    </message>
    <message>
        <source>Stopping after the current step...</source>
        <translation>Wird nach dem aktuellen Schritt angehalten …</translation>
    </message>
    <message>
        <source>Dry run finished: nothing was built.</source>
        <translation>Probelauf beendet: Es wurde nichts erstellt.</translation>
    </message>
    <message>
        <source>Finished.</source>
        <translation>Fertig.</translation>
    </message>
    <message>
        <source>Stopped (exit %1). Read the last lines below, fix the problem, then Resume.</source>
        <translation>Angehalten (Exit-Status %1). Lies die letzten Zeilen unten, behebe das Problem und drücke dann „Fortsetzen“.</translation>
    </message>
    <message>
        <source>Build</source>
        <translation>Erstellen</translation>
    </message>
    <message>
        <source>Stop it now</source>
        <translation>Jetzt beenden</translation>
    </message>
    <message>
        <source>Build progress</source>
        <translation>Fortschritt des Builds</translation>
    </message>
    <message>
        <source>Start build</source>
        <translation>Build starten</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Cancelling...</source>
        <translation>Wird abgebrochen …</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Fortsetzen</translation>
    </message>
    <message>
        <source>Show log file</source>
        <translation>Protokolldatei zeigen</translation>
    </message>
    <message>
        <source>Copy problem report</source>
        <translation>Problembericht kopieren</translation>
    </message>
    <message>
        <source>Problem report copied.</source>
        <translation>Problembericht kopiert.</translation>
    </message>
    <message>
        <source>Cancelling. Stopping after the current step.</source>
        <translation>Wird abgebrochen. Der Build hält nach dem aktuellen Schritt an.</translation>
    </message>
    <message>
        <source>Cancelled. Resume continues; finished stages are skipped.</source>
        <translation>Abgebrochen. „Fortsetzen“ macht weiter; fertige Stufen werden übersprungen.</translation>
    </message>
    <message>
        <source>Showing the log file.</source>
        <translation>Die Protokolldatei wird gezeigt.</translation>
    </message>
</context>
<context>
    <name>kvn::CommandAlertDialog</name>
    <message>
        <source>Command</source>
        <translation>Befehl</translation>
    </message>
    <message>
        <source>The command has %1 lines; scroll to read all of them before you run it.</source>
        <translation>Der Befehl hat %1 Zeilen. Scrolle und lies alle, bevor du ihn ausführst.</translation>
    </message>
    <message>
        <source>The command is longer than the field; scroll to read all of it before you run it.</source>
        <translation>Der Befehl ist länger als das Feld. Scrolle und lies ihn ganz, bevor du ihn ausführst.</translation>
    </message>
</context>
<context>
    <name>kvn::ContentView</name>
    <message>
        <source>Step %1 of %2: %3</source>
        <translation>Schritt %1 von %2: %3</translation>
    </message>
</context>
<context>
    <name>kvn::DBusComforts</name>
    <message>
        <source>Show</source>
        <translation>Anzeigen</translation>
    </message>
</context>
<context>
    <name>kvn::DonePage</name>
    <message>
        <source>Korvane is ready</source>
        <translation>Korvane ist bereit</translation>
    </message>
    <message>
        <source>Open Korvane</source>
        <translation>Korvane öffnen</translation>
    </message>
    <message>
        <source>Move to Applications</source>
        <translation>In „Programme“ verschieben</translation>
    </message>
    <message>
        <source>Show build folder</source>
        <translation>Build-Ordner zeigen</translation>
    </message>
    <message>
        <source>Everything the build produced comes from your own dump. Do not share the app or the build folder.</source>
        <translation>Alles, was der Build erzeugt hat, stammt aus deinem eigenen Dump. Gib weder die App noch den Build-Ordner weiter.</translation>
    </message>
    <message>
        <source>To change options or update, open Korvane Setup again and build into the same folder; finished stages are reused.</source>
        <translation>Für andere Optionen oder ein Update öffne Korvane Setup erneut und erstelle in denselben Ordner; fertige Stufen werden wiederverwendet.</translation>
    </message>
    <message>
        <source>Your build is at %1.</source>
        <translation>Dein Build liegt unter %1.</translation>
    </message>
    <message>
        <source>Keep the build folder: the app reads your game files and saves from %1.</source>
        <translation>Behalte den Build-Ordner: Die App liest deine Spieldateien und Spielstände aus %1.</translation>
    </message>
    <message>
        <source>Opening Korvane.</source>
        <translation>Korvane wird geöffnet.</translation>
    </message>
    <message>
        <source>Moved to %1. The older copy is in the Trash.</source>
        <translation>Nach %1 bewegt. Die ältere Kopie liegt im Papierkorb.</translation>
    </message>
    <message>
        <source>Moved to %1.</source>
        <translation>Nach %1 bewegt.</translation>
    </message>
    <message>
        <source>Showing the build folder.</source>
        <translation>Der Build-Ordner wird gezeigt.</translation>
    </message>
    <message>
        <source>Move to the Applications folder</source>
        <translation>In den Ordner „Applications“ verschieben</translation>
    </message>
</context>
<context>
    <name>kvn::FilesPage</name>
    <message>
        <source>Your game files</source>
        <translation>Deine Spieldateien</translation>
    </message>
    <message>
        <source>Choose your own dump and keys. Only their paths are passed to the build tool.</source>
        <translation>Wähle deinen eigenen Dump und deine Schlüssel. Nur ihre Pfade werden an das Build-Werkzeug übergeben.</translation>
    </message>
    <message>
        <source>Ember Lattice 1.0.0 (.nsp)</source>
        <translation>Ember Lattice 1.0.0 (.nsp)</translation>
    </message>
    <message>
        <source>Base game, no update. XCI dumps must be converted first.</source>
        <translation>Basisspiel, kein Update. XCI-Dumps müssen zuerst umgewandelt werden.</translation>
    </message>
    <message>
        <source>Keys</source>
        <translation>Schlüssel</translation>
    </message>
    <message>
        <source>From your own console.</source>
        <translation>Von deiner eigenen Konsole.</translation>
    </message>
    <message>
        <source>Title keys</source>
        <translation>Titelschlüssel</translation>
    </message>
    <message>
        <source>Only if your dump needs it.</source>
        <translation>Nur, wenn dein Dump sie braucht.</translation>
    </message>
    <message>
        <source>Shared fonts folder</source>
        <translation>Ordner mit Systemschriften</translation>
    </message>
    <message>
        <source>The six .bfttf files from your own console&apos;s firmware. Without it, open-licensed Noto Sans replacements are used (no button icons or CJK text).</source>
        <translation>Die sechs .bfttf-Dateien aus der Firmware deiner eigenen Konsole. Ohne sie wird frei lizenzierter Ersatz aus Noto Sans verwendet (ohne Tastensymbole und CJK-Text).</translation>
    </message>
</context>
<context>
    <name>kvn::FreeSpace</name>
    <message>
        <source>Only %1 GB free on this disk; a build needs about 25 GB.</source>
        <translation>Nur %1 GB frei auf diesem Laufwerk; ein Build braucht etwa 25 GB.</translation>
    </message>
    <message>
        <source>Only %1 GB left on this disk. The build stops if the disk fills up; free some space to keep it going.</source>
        <translation>Nur noch %1 GB frei auf diesem Laufwerk. Der Build hält an, wenn das Laufwerk voll ist; schaffe Platz, damit er weiterläuft.</translation>
    </message>
    <message>
        <source>en</source>
        <comment>the locale whose decimal separator the warnings use</comment>
        <translation>de</translation>
    </message>
</context>
<context>
    <name>kvn::InstallScript</name>
    <message>
        <source>%1 could not be read (%2).</source>
        <translation>%1 konnte nicht gelesen werden (%2).</translation>
    </message>
    <message>
        <source>%1 is a symbolic link, so the script could be written somewhere else. Remove the link, then press Install again.</source>
        <translation>%1 ist ein symbolischer Link, das Skript könnte also woanders landen. Entferne den Link und drücke dann erneut „Installieren“.</translation>
    </message>
    <message>
        <source>%1 is not a folder. Remove it, then press Install again.</source>
        <translation>%1 ist kein Ordner. Entferne es und drücke dann erneut „Installieren“.</translation>
    </message>
    <message>
        <source>%1 belongs to another user, who could change the script before it runs. Remove it (this may need an administrator), then press Install again.</source>
        <translation>%1 gehört einem anderen Benutzer, der das Skript vor dem Start ändern könnte. Entferne es (dazu braucht es vielleicht einen Administrator) und drücke dann erneut „Installieren“.</translation>
    </message>
    <message>
        <source>%1 is open to other users (mode %2), who could change the script before it runs. Make it yours alone (chmod 700 %1), then press Install again.</source>
        <translation>%1 ist für andere Benutzer offen (Modus %2), die das Skript vor dem Start ändern könnten. Mache es zu deinem allein (chmod 700 %1) und drücke dann erneut „Installieren“.</translation>
    </message>
    <message>
        <source>%1 has mode %2, not 0700. Make it 0700 (chmod 700 %1), then press Install again.</source>
        <translation>%1 hat den Modus %2, nicht 0700. Setze ihn auf 0700 (chmod 700 %1) und drücke dann erneut „Installieren“.</translation>
    </message>
    <message>
        <source>Or copy the command and run it in a terminal yourself.</source>
        <translation>Oder kopiere den Befehl und führe ihn selbst in einem Terminal aus.</translation>
    </message>
</context>
<context>
    <name>kvn::KitAccess</name>
    <message>
        <source>The kit folder %1 can be changed by other users.</source>
        <translation>Der Kit-Ordner %1 kann von anderen Benutzern geändert werden.</translation>
    </message>
    <message>
        <source>%1 belongs to another user.</source>
        <translation>%1 gehört einem anderen Benutzer.</translation>
    </message>
    <message>
        <source>%1 is writable by others.</source>
        <translation>%1 ist für andere beschreibbar.</translation>
    </message>
    <message>
        <source>no kit folder at %1</source>
        <translation>kein Kit-Ordner unter %1</translation>
    </message>
    <message>
        <source>no build tool at %1</source>
        <translation>kein Build-Werkzeug unter %1</translation>
    </message>
    <message>
        <source>the build tool %1 cannot be read (%2)</source>
        <translation>das Build-Werkzeug %1 kann nicht gelesen werden (%2)</translation>
    </message>
    <message>
        <source>the build tool %1 is a folder</source>
        <translation>das Build-Werkzeug %1 ist ein Ordner</translation>
    </message>
    <message>
        <source>the build tool %1 is not a regular file</source>
        <translation>das Build-Werkzeug %1 ist keine normale Datei</translation>
    </message>
</context>
<context>
    <name>kvn::LogFindBar</name>
    <message>
        <source>Find</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Find in log</source>
        <translation>Im Protokoll suchen</translation>
    </message>
    <message>
        <source>Previous match</source>
        <translation>Vorheriger Treffer</translation>
    </message>
    <message>
        <source>Next match</source>
        <translation>Nächster Treffer</translation>
    </message>
    <message>
        <source>Close find</source>
        <translation>Suche schließen</translation>
    </message>
    <message>
        <source>No matches</source>
        <translation>Keine Treffer</translation>
    </message>
    <message>
        <source>%1 of %2%3</source>
        <translation>%1 von %2%3</translation>
    </message>
</context>
<context>
    <name>kvn::LogView</name>
    <message>
        <source>Build log</source>
        <translation>Build-Protokoll</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Copy all</source>
        <translation>Alles kopieren</translation>
    </message>
    <message>
        <source>Show log file</source>
        <translation>Protokolldatei zeigen</translation>
    </message>
    <message>
        <source>Jump to latest ↓</source>
        <translation>Zum Neuesten ↓</translation>
    </message>
    <message>
        <source>Jump to latest</source>
        <translation>Zum Neuesten</translation>
    </message>
    <message>
        <source>%1 characters of this line are not drawn.
Select across the gap, or use Copy all, to copy them.</source>
        <translation>%1 Zeichen dieser Zeile werden nicht gezeichnet.
Wähle über die Lücke hinweg aus oder nutze „Alles kopieren“, um sie zu kopieren.</translation>
    </message>
</context>
<context>
    <name>kvn::MainWindow</name>
    <message>
        <source>Restore</source>
        <translation>Wiederherstellen</translation>
    </message>
</context>
<context>
    <name>kvn::Model</name>
    <message>
        <source>The log file could not be written: %1.</source>
        <translation>Die Protokolldatei konnte nicht geschrieben werden: %1.</translation>
    </message>
    <message>
        <source>Your choice could not be saved in %1, so it holds only until Korvane Setup quits. Check that the file and its folder can be written and that the disk has room.</source>
        <translation>Deine Auswahl konnte nicht in %1 gespeichert werden und gilt daher nur, bis Korvane Setup beendet wird. Prüfe, ob die Datei und ihr Ordner beschreibbar sind und das Laufwerk Platz hat.</translation>
    </message>
    <message>
        <source>The folder %1 couldn’t be created: %2</source>
        <translation>Der Ordner %1 konnte nicht erstellt werden: %2</translation>
    </message>
    <message>
        <source>The item %1 couldn’t be moved to the Trash.</source>
        <translation>Das Objekt %1 konnte nicht in den Papierkorb bewegt werden.</translation>
    </message>
    <message>
        <source>The file %1 couldn’t be moved: %2</source>
        <translation>Die Datei %1 konnte nicht bewegt werden: %2</translation>
    </message>
    <message>
        <source>Install %1?</source>
        <translation>%1 installieren?</translation>
    </message>
    <message>
        <source>Terminal will open and run:</source>
        <translation>Das Terminal öffnet sich und führt aus:</translation>
    </message>
    <message>
        <source>It may ask for your password. When it finishes, come back here and press Check again.</source>
        <translation>Es fragt eventuell nach deinem Passwort. Komm danach hierher zurück und drücke „Erneut prüfen“.</translation>
    </message>
    <message>
        <source>Open Terminal</source>
        <translation>Terminal öffnen</translation>
    </message>
    <message>
        <source>Copy Command</source>
        <translation>Befehl kopieren</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>The install script could not be written safely.</source>
        <translation>Das Installationsskript konnte nicht sicher geschrieben werden.</translation>
    </message>
    <message>
        <source>No terminal app was found. Copy the command and run it in a terminal.</source>
        <translation>Es wurde kein Terminalprogramm gefunden. Kopiere den Befehl und führe ihn in einem Terminal aus.</translation>
    </message>
    <message>
        <source>Choose your Ember Lattice 1.0.0 NSP.</source>
        <translation>Wähle deine NSP von Ember Lattice 1.0.0.</translation>
    </message>
    <message>
        <source>The NSP no longer exists at that path.</source>
        <translation>Die NSP liegt nicht mehr unter diesem Pfad.</translation>
    </message>
    <message>
        <source>Only .nsp dumps are supported.</source>
        <translation>Nur .nsp-Dumps werden unterstützt.</translation>
    </message>
    <message>
        <source>Choose your keys file.</source>
        <translation>Wähle deine Schlüsseldatei.</translation>
    </message>
    <message>
        <source>The keys file no longer exists at that path.</source>
        <translation>Die Schlüsseldatei liegt nicht mehr unter diesem Pfad.</translation>
    </message>
    <message>
        <source>The title keys file no longer exists.</source>
        <translation>Die Titelschlüsseldatei existiert nicht mehr.</translation>
    </message>
    <message>
        <source>The fonts folder no longer exists.</source>
        <translation>Der Schriftenordner existiert nicht mehr.</translation>
    </message>
    <message>
        <source>Choose a build folder.</source>
        <translation>Wähle einen Build-Ordner.</translation>
    </message>
    <message>
        <source>The build folder must not be, contain or be inside the setup kit folder (%1).</source>
        <translation>Der Build-Ordner darf nicht der Kit-Ordner des Setups sein, ihn enthalten oder in ihm liegen (%1).</translation>
    </message>
    <message>
        <source>This path contains spaces. The build is only tested in folders without spaces; the default is safest.</source>
        <translation>Dieser Pfad enthält Leerzeichen. Der Build ist nur in Ordnern ohne Leerzeichen getestet; der Standard ist am sichersten.</translation>
    </message>
    <message>
        <source>Continue is unavailable: </source>
        <translation>„Weiter“ ist nicht verfügbar: </translation>
    </message>
    <message>
        <source>tick the box to confirm that you own the game.</source>
        <translation>Setze das Häkchen, um zu bestätigen, dass dir das Spiel gehört.</translation>
    </message>
    <message>
        <source>the check is running.</source>
        <translation>Die Prüfung läuft.</translation>
    </message>
    <message>
        <source>a required tool is missing: Install, or skip (advanced).</source>
        <translation>ein benötigtes Werkzeug fehlt: Installieren oder überspringen (für Fortgeschrittene).</translation>
    </message>
    <message>
        <source>%1 is missing: Install, or skip (advanced).</source>
        <translation>%1 fehlt: Installieren oder überspringen (für Fortgeschrittene).</translation>
    </message>
    <message>
        <source>%1 are missing: Install, or skip (advanced).</source>
        <translation>%1 fehlen: Installieren oder überspringen (für Fortgeschrittene).</translation>
    </message>
    <message>
        <source>%1 and %2</source>
        <translation>%1 und %2</translation>
    </message>
    <message>
        <source>Your choice could not be saved in %1, so it holds only until Korvane Setup quits: that is not a regular file (or a link to one), and Korvane Setup writes only to a regular file there.</source>
        <translation>Ihre Auswahl konnte nicht in %1 gespeichert werden und gilt daher nur, bis Korvane Setup beendet wird: Das ist keine gewöhnliche Datei (und kein Link auf eine), und Korvane Setup schreibt dort nur in eine gewöhnliche Datei.</translation>
    </message>
    <message>
        <source>The NSP path is a folder, not a file.</source>
        <translation>Der NSP-Pfad ist ein Ordner, keine Datei.</translation>
    </message>
    <message>
        <source>The keys path is a folder, not a file.</source>
        <translation>Der Pfad der Schlüsseldatei ist ein Ordner, keine Datei.</translation>
    </message>
    <message>
        <source>The title keys path is a folder, not a file.</source>
        <translation>Der Pfad der Titelschlüsseldatei ist ein Ordner, keine Datei.</translation>
    </message>
    <message>
        <source>The NSP is not a regular file.</source>
        <translation>Die NSP ist keine gewöhnliche Datei.</translation>
    </message>
    <message>
        <source>The keys file is not a regular file.</source>
        <translation>Die Schlüsseldatei ist keine gewöhnliche Datei.</translation>
    </message>
    <message>
        <source>The title keys file is not a regular file.</source>
        <translation>Die Titelschlüsseldatei ist keine gewöhnliche Datei.</translation>
    </message>
    <message>
        <source>The name %1 cannot be used: it is not valid UTF-8 text. Rename the file or folder and choose it again.</source>
        <translation>Der Name %1 kann nicht verwendet werden: Er ist kein gültiger UTF-8-Text. Benennen Sie die Datei oder den Ordner um und wählen Sie sie erneut.</translation>
    </message>
    <message>
        <source>The build cannot start: %1. Restore the kit (installing Korvane Setup again puts it back), then start the build again.</source>
        <translation>Der Build kann nicht starten: %1. Stellen Sie das Kit wieder her (eine erneute Installation von Korvane Setup legt es zurück) und starten Sie den Build dann erneut.</translation>
    </message>
</context>
<context>
    <name>kvn::NavBar</name>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Continue is available.</source>
        <translation>„Weiter“ ist verfügbar.</translation>
    </message>
</context>
<context>
    <name>kvn::OptionsPage</name>
    <message>
        <source>Stock (1600x900)</source>
        <translation>Standard (1600x900)</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>The defaults are right for most players.</source>
        <translation>Die Voreinstellungen passen für die meisten Spieler.</translation>
    </message>
    <message>
        <source>Build folder</source>
        <translation>Build-Ordner</translation>
    </message>
    <message>
        <source>About 25 GB. Korvane.app reads your imported game files and keeps your saves here, by absolute path: keep this folder after setup.</source>
        <translation>Etwa 25 GB. Korvane.app liest hier deine importierten Spieldateien und speichert deine Spielstände, über den absoluten Pfad: Behalte diesen Ordner nach der Einrichtung.</translation>
    </message>
    <message>
        <source>Use default</source>
        <translation>Standard verwenden</translation>
    </message>
    <message>
        <source>Copy Path</source>
        <translation>Pfad kopieren</translation>
    </message>
    <message>
        <source>Experimental</source>
        <translation>Experimentell</translation>
    </message>
    <message>
        <source>60 fps</source>
        <translation>60 fps</translation>
    </message>
    <message>
        <source>Both frame rates are built. Choose 30 or 60 fps later in Korvane&apos;s Settings (Frame rate); 60 fps is experimental.</source>
        <translation>Beide Bildraten werden erstellt. Wähle 30 oder 60 fps später in Korvanes Einstellungen (Bildrate); 60 fps ist experimentell.</translation>
    </message>
    <message>
        <source>Render resolution</source>
        <translation>Renderauflösung</translation>
    </message>
    <message>
        <source>Higher internal resolutions are tested through the opening only and use more memory.</source>
        <translation>Höhere interne Auflösungen sind nur bis zum Spielbeginn getestet und brauchen mehr Speicher.</translation>
    </message>
</context>
<context>
    <name>kvn::PathRow</name>
    <message>
        <source>optional</source>
        <translation>optional</translation>
    </message>
    <message>
        <source>%1 file</source>
        <translation>%1-Datei</translation>
    </message>
    <message>
        <source>Choose...</source>
        <translation>Auswählen …</translation>
    </message>
    <message>
        <source>Choose %1</source>
        <translation>%1 auswählen</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Leeren</translation>
    </message>
    <message>
        <source>Clear %1</source>
        <translation>%1 leeren</translation>
    </message>
    <message>
        <source>Copy Path</source>
        <translation>Pfad kopieren</translation>
    </message>
    <message>
        <source>Not chosen</source>
        <translation>Nicht ausgewählt</translation>
    </message>
    <message>
        <source>.%1 files (*.%1)</source>
        <translation>.%1-Dateien (*.%1)</translation>
    </message>
    <message>
        <source>All Files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
</context>
<context>
    <name>kvn::PrereqCheck</name>
    <message>
        <source>installed</source>
        <translation>installiert</translation>
    </message>
    <message>
        <source>not installed; install these first, then Check again</source>
        <translation>nicht installiert; installiere sie zuerst und drücke dann „Erneut prüfen“</translation>
    </message>
    <message>
        <source>The kit&apos;s check gave no answer: %1.</source>
        <translation>Die Prüfung des Kits gab keine Antwort: %1.</translation>
    </message>
    <message>
        <source>it did not answer within %1 s</source>
        <translation>sie antwortete nicht innerhalb von %1 s</translation>
    </message>
    <message>
        <source>it sent more than %1 MB</source>
        <translation>sie sandte mehr als %1 MB</translation>
    </message>
    <message>
        <source>%1 could not be started</source>
        <translation>%1 konnte nicht gestartet werden</translation>
    </message>
    <message>
        <source>no Python 3 interpreter was found to run it</source>
        <translation>es wurde kein Python-3-Interpreter gefunden, um sie auszuführen</translation>
    </message>
    <message>
        <source>it exited with status %1</source>
        <translation>sie endete mit Status %1</translation>
    </message>
    <message>
        <source>its reply was not a list of prerequisites</source>
        <translation>ihre Antwort war keine Liste von Voraussetzungen</translation>
    </message>
</context>
<context>
    <name>kvn::PrereqPage</name>
    <message>
        <source>Prerequisites</source>
        <translation>Voraussetzungen</translation>
    </message>
    <message>
        <source>The build uses Apple&apos;s command-line tools, Homebrew libraries and the .NET 10 SDK. Install anything missing (top to bottom), then press Check again.</source>
        <translation>Der Build nutzt Apples Befehlszeilenwerkzeuge, Homebrew-Bibliotheken und das .NET 10 SDK. Installiere alles Fehlende (von oben nach unten) und drücke dann „Erneut prüfen“.</translation>
    </message>
    <message>
        <source>Checking...</source>
        <translation>Wird geprüft …</translation>
    </message>
    <message>
        <source>Check again</source>
        <translation>Erneut prüfen</translation>
    </message>
    <message>
        <source>Installs open in Terminal so you can see and approve every command.</source>
        <translation>Installationen öffnen sich im Terminal, damit du jeden Befehl sehen und bestätigen kannst.</translation>
    </message>
    <message>
        <source>Skip (advanced)</source>
        <translation>Überspringen (für Fortgeschrittene)</translation>
    </message>
    <message>
        <source>Continue anyway; the build&apos;s own preflight check still stops on anything missing.</source>
        <translation>Trotzdem weitermachen; die eigene Vorabprüfung des Builds hält bei allem Fehlenden weiterhin an.</translation>
    </message>
    <message>
        <source>%L1 more are not shown here; korvane-setup --cli check lists them all.</source>
        <translation>%L1 weitere werden hier nicht gezeigt; korvane-setup --cli check listet alle auf.</translation>
    </message>
    <message>
        <source>The build uses the system&apos;s C and C++ build tools, its libraries and the .NET 10 SDK. Install anything missing (top to bottom), then press Check again.</source>
        <translation>Der Build nutzt die C- und C++-Build-Werkzeuge des Systems, seine Bibliotheken und das .NET 10 SDK. Installiere alles Fehlende (von oben nach unten) und drücke dann „Erneut prüfen“.</translation>
    </message>
</context>
<context>
    <name>kvn::PrereqRow</name>
    <message>
        <source>Present</source>
        <translation>Vorhanden</translation>
    </message>
    <message>
        <source>Missing</source>
        <translation>Fehlt</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>Installieren</translation>
    </message>
    <message>
        <source>Install %1</source>
        <translation>%1 installieren</translation>
    </message>
</context>
<context>
    <name>kvn::QtDesktop</name>
    <message>
        <source>%1 couldn’t be opened.</source>
        <translation>%1 konnte nicht geöffnet werden.</translation>
    </message>
</context>
<context>
    <name>kvn::QuitGuard</name>
    <message>
        <source>Stop the build and quit?</source>
        <translation>Build anhalten und beenden?</translation>
    </message>
    <message>
        <source>Finished stages are kept; open Korvane Setup again and press Start build to continue from where it stopped.</source>
        <translation>Fertige Stufen bleiben erhalten; öffne Korvane Setup erneut und drücke „Build starten“, um dort weiterzumachen, wo er angehalten hat.</translation>
    </message>
    <message>
        <source>Keep Building</source>
        <translation>Weiter erstellen</translation>
    </message>
    <message>
        <source>Stop and Quit</source>
        <translation>Anhalten und beenden</translation>
    </message>
</context>
<context>
    <name>kvn::RunClaim</name>
    <message>
        <source>window</source>
        <translation>Fenster</translation>
    </message>
    <message>
        <source>command line</source>
        <translation>Befehlszeile</translation>
    </message>
    <message>
        <source>The previous build is still stopping (%1). It will be ready to resume when it has stopped.</source>
        <translation>Der vorige Build hält noch an (%1). Er kann fortgesetzt werden, sobald er angehalten hat.</translation>
    </message>
    <message>
        <source>The previous build is still stopping. It will be ready to resume when it has stopped.</source>
        <translation>Der vorige Build hält noch an. Er kann fortgesetzt werden, sobald er angehalten hat.</translation>
    </message>
    <message>
        <source>A build is already running (started %1 by the %2, process %3).</source>
        <translation>Es läuft bereits ein Build (gestartet um %1 über: %2, Prozess %3).</translation>
    </message>
    <message>
        <source>The build cannot start: %1 cannot be written (%2), and the lock that lets only one build run at a time is kept there. Make that folder writable, then start the build again.</source>
        <translation>Der Build kann nicht starten: In %1 kann nicht geschrieben werden (%2), und dort liegt die Sperre, die nur einen Build zur Zeit zulässt. Machen Sie diesen Ordner beschreibbar und starten Sie den Build dann erneut.</translation>
    </message>
    <message>
        <source>Korvane Setup has too many files open to start the build (%1). Quit it and open it again (or raise its limit on open files), then start the build again.</source>
        <translation>Korvane Setup hat zu viele Dateien geöffnet, um den Build zu starten (%1). Beenden Sie es und öffnen Sie es erneut (oder erhöhen Sie seine Grenze für offene Dateien) und starten Sie den Build dann erneut.</translation>
    </message>
    <message>
        <source>The system has too many files open for Korvane Setup to start the build (%1). Quit some programs, then start the build again.</source>
        <translation>Das System hat zu viele Dateien geöffnet, als dass Korvane Setup den Build starten könnte (%1). Beenden Sie einige Programme und starten Sie den Build dann erneut.</translation>
    </message>
</context>
<context>
    <name>kvn::RunComforts</name>
    <message>
        <source>Building Korvane</source>
        <translation>Korvane wird erstellt</translation>
    </message>
    <message>
        <source>Korvane is built</source>
        <translation>Korvane ist erstellt</translation>
    </message>
    <message>
        <source>The build stopped</source>
        <translation>Der Build wurde angehalten</translation>
    </message>
    <message>
        <source>The build was cancelled</source>
        <translation>Der Build wurde abgebrochen</translation>
    </message>
    <message>
        <source>Korvane.app is ready in your build folder.</source>
        <translation>Korvane.app liegt fertig in deinem Build-Ordner.</translation>
    </message>
    <message>
        <source>Exit status %1. The last lines on the Build page say why.</source>
        <translation>Exit-Status %1. Die letzten Zeilen auf der Seite „Erstellen“ sagen, warum.</translation>
    </message>
    <message>
        <source>Resume from the Build page; finished stages are kept.</source>
        <translation>Setze auf der Seite „Erstellen“ fort; fertige Stufen bleiben erhalten.</translation>
    </message>
</context>
<context>
    <name>kvn::RunTimer</name>
    <message>
        <source>Elapsed %1:%2</source>
        <translation>Bisher %1:%2</translation>
    </message>
    <message>
        <source>about %1 s left</source>
        <translation>noch etwa %1 s</translation>
    </message>
    <message>
        <source>about %1 min left</source>
        <translation>noch etwa %1 min</translation>
    </message>
</context>
<context>
    <name>kvn::Sidebar</name>
    <message>
        <source>done</source>
        <translation>erledigt</translation>
    </message>
    <message>
        <source>current</source>
        <translation>aktuell</translation>
    </message>
    <message>
        <source>ahead</source>
        <translation>ausstehend</translation>
    </message>
</context>
<context>
    <name>kvn::Spinner</name>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
</context>
<context>
    <name>kvn::StageChips</name>
    <message>
        <source>Build stages</source>
        <translation>Build-Stufen</translation>
    </message>
    <message>
        <source>done</source>
        <translation>erledigt</translation>
    </message>
    <message>
        <source>current</source>
        <translation>aktuell</translation>
    </message>
    <message>
        <source>ahead</source>
        <translation>ausstehend</translation>
    </message>
</context>
<context>
    <name>kvn::Stages</name>
    <message>
        <source>preflight</source>
        <translation>Vorprüfung</translation>
    </message>
    <message>
        <source>workspace</source>
        <translation>Arbeitsplatz</translation>
    </message>
    <message>
        <source>upstream</source>
        <translation>Quellen</translation>
    </message>
    <message>
        <source>toolchain</source>
        <translation>Werkzeuge</translation>
    </message>
    <message>
        <source>import</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>control</source>
        <translation>Steuerung</translation>
    </message>
    <message>
        <source>lift</source>
        <translation>Umsetzung</translation>
    </message>
    <message>
        <source>shaders</source>
        <translation>Shader</translation>
    </message>
    <message>
        <source>runtime</source>
        <translation>Laufzeit</translation>
    </message>
    <message>
        <source>build</source>
        <translation>Kompilieren</translation>
    </message>
    <message>
        <source>fonts</source>
        <translation>Schriften</translation>
    </message>
    <message>
        <source>data</source>
        <translation>Daten</translation>
    </message>
    <message>
        <source>app</source>
        <translation>App</translation>
    </message>
</context>
<context>
    <name>kvn::StallWatch</name>
    <message>
        <source>No output for %1 min. The last line was: %2</source>
        <translation>Seit %1 min keine Ausgabe. Die letzte Zeile war: %2</translation>
    </message>
    <message>
        <source>No output for %1 s. The last line was: %2</source>
        <translation>Seit %1 s keine Ausgabe. Die letzte Zeile war: %2</translation>
    </message>
</context>
<context>
    <name>kvn::Step</name>
    <message>
        <source>Welcome</source>
        <translation>Willkommen</translation>
    </message>
    <message>
        <source>Prerequisites</source>
        <translation>Voraussetzungen</translation>
    </message>
    <message>
        <source>Game files</source>
        <translation>Spieldateien</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>Build</source>
        <translation>Erstellen</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
</context>
<context>
    <name>kvn::Trash</name>
    <message>
        <source>The item “%1” couldn’t be moved to the Trash.</source>
        <translation>Das Objekt „%1“ konnte nicht in den Papierkorb bewegt werden.</translation>
    </message>
    <message>
        <source>It is now at %1.</source>
        <translation>Es liegt jetzt unter %1.</translation>
    </message>
</context>
<context>
    <name>kvn::WelcomePage</name>
    <message>
        <source>Nothing from the game is included: no code, data, shaders, fonts, keys or firmware. This app holds only the open-source build tools.</source>
        <translation>Nichts aus dem Spiel ist enthalten: kein Code, keine Daten, Shader, Schriften, Schlüssel oder Firmware. Diese App enthält nur die quelloffenen Build-Werkzeuge.</translation>
    </message>
    <message>
        <source>You need your own legally dumped Ember Lattice 1.0.0 (base game, no update) as an NSP, and your own console&apos;s keys (and title keys if your dump needs them).</source>
        <translation>Du brauchst deinen eigenen, legal erstellten Dump von Ember Lattice 1.0.0 (Basisspiel, kein Update) als NSP und die Schlüssel deiner eigenen Konsole (und Titelschlüssel, falls dein Dump sie braucht).</translation>
    </message>
    <message>
        <source>Your key files are passed to the build tool by path only; this app never opens, copies or uploads them.</source>
        <translation>Deine Schlüsseldateien werden dem Build-Werkzeug nur als Pfad übergeben; diese App öffnet, kopiert oder überträgt sie nie.</translation>
    </message>
    <message>
        <source>The first build needs about 25 GB of free space, an internet connection and 30 to 90 minutes. You can cancel and resume at any time.</source>
        <translation>Der erste Build braucht etwa 25 GB freien Speicher, eine Internetverbindung und 30 bis 90 Minuten. Du kannst jederzeit abbrechen und fortsetzen.</translation>
    </message>
    <message>
        <source>You are responsible for the game, keys and system files you supply. Do not share anything the build produces. Not affiliated with Brackwater or Orrisdale. Early preview: expect crashes.</source>
        <translation>Du bist für das Spiel, die Schlüssel und die Systemdateien verantwortlich, die du bereitstellst. Gib nichts weiter, was der Build erzeugt. Keine Verbindung zu Brackwater oder Orrisdale. Frühe Vorschau: Rechne mit Abstürzen.</translation>
    </message>
    <message>
        <source>Welcome to Korvane</source>
        <translation>Willkommen bei Korvane</translation>
    </message>
    <message>
        <source>This assistant builds Korvane, a native macOS recompilation of Ember Lattice, on your own Mac from your own copy of the game.</source>
        <translation>Dieser Assistent erstellt Korvane, eine native macOS-Neukompilierung von Ember Lattice, auf deinem eigenen Mac aus deiner eigenen Kopie des Spiels.</translation>
    </message>
    <message>
        <source>I own the game and will use my own legally obtained dump and keys.</source>
        <translation>Mir gehört das Spiel, und ich verwende meinen eigenen, legal erworbenen Dump und meine eigenen Schlüssel.</translation>
    </message>
    <message>
        <source>This assistant builds Korvane, a native recompilation of Ember Lattice, on your own computer from your own copy of the game.</source>
        <translation>Dieser Assistent erstellt Korvane, eine native Neukompilierung von Ember Lattice, auf deinem eigenen Computer aus deiner eigenen Kopie des Spiels.</translation>
    </message>
</context>
<context>
    <name>kvn::WindowAway</name>
    <message>
        <source>The build goes on with the window hidden. To come back to it, open Korvane Setup again.</source>
        <translation>Der Build läuft weiter, das Fenster ist ausgeblendet. Um zurückzukehren, öffne Korvane Setup erneut.</translation>
    </message>
    <message>
        <source>The build goes on with the window hidden. To come back to it, choose Show from the Korvane Setup icon in the system tray.</source>
        <translation>Der Build läuft weiter, das Fenster ist ausgeblendet. Um zurückzukehren, wähle „Anzeigen“ am Symbol von Korvane Setup im Systembereich der Kontrollleiste.</translation>
    </message>
    <message>
        <source>The build goes on with the window minimised. To come back to it, choose Korvane Setup in the task list, or press Alt+Tab.</source>
        <translation>Der Build läuft weiter, das Fenster ist minimiert. Um zurückzukehren, wähle Korvane Setup in der Fensterliste oder drücke Alt+Tab.</translation>
    </message>
</context>
<context>
    <name>kvn::WindowButton</name>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Minimise</source>
        <translation>Minimieren</translation>
    </message>
    <message>
        <source>Maximise</source>
        <translation>Maximieren</translation>
    </message>
</context>
</TS>
