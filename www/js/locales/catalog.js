// The message catalogue: one module per language (./de.js, ./en.js, …) with its label and
// messages by key, assembled here with what the languages share: the key list, the labels of the
// built-in categories, and the platform section of this program (legacy German texts and patterns
// for the host's messages). German is the source language; every key exists in all fourteen
// languages, plural forms in the forms each language uses.
import de from './de.js';
import en from './en.js';
import fr from './fr.js';
import es from './es.js';
import it from './it.js';
import pt from './pt.js';
import nl from './nl.js';
import pl from './pl.js';
import ru from './ru.js';
import cs from './cs.js';
import el from './el.js';
import tr from './tr.js';
import ja from './ja.js';
import et from './et.js';

const LANGUAGES = { de, en, fr, es, it, pt, nl, pl, ru, cs, el, tr, ja, et };

// The keys every language carries; the German list is the reference.
export const MESSAGE_KEYS = Object.freeze(Object.keys(de.messages));

// The built-in categories. Their labels are each language's "category.<id>" texts, gathered here
// by category so that a stored label can be recognised in any language.
export const CATEGORY_IDS = Object.freeze([
  'uncategorized',
  'coins',
  'coin-unreadable',
  'unknown',
  'pilgrimage',
  'seals',
  'bells',
  'buttons',
  'buckles',
  'jewelry',
  'war',
  'badges',
  'other',
]);

function categoryLabels(id) {
  return Object.fromEntries(
    Object.entries(LANGUAGES).map(([code, language]) => [code, language.messages[`category.${id}`]]),
  );
}

export const CATALOG = {
  languages: LANGUAGES,
  platforms: {
    "windows": {
      "messages": {},
      "patterns": {
        "en": [
          {
            "source": "^Google-Anmeldung abgebrochen: (.+)$",
            "flags": "",
            "key": "ui.pattern_39c80b393e67bd9c"
          },
          {
            "source": "^Google OAuth Token-Fehler (\\d+): ([\\s\\S]*)$",
            "flags": "",
            "key": "ui.pattern_b32f21dfacad5c8c"
          },
          {
            "source": "^Ungültige Google Token-Antwort: ([\\s\\S]+)$",
            "flags": "",
            "key": "ui.pattern_10e298aa7ce1d3cc"
          },
          {
            "source": "^OAuth-Callback konnte nicht geöffnet werden: ([\\s\\S]+)$",
            "flags": "",
            "key": "ui.pattern_00fc0d90cbbb879f"
          },
          {
            "source": "^Standardbrowser konnte nicht geöffnet werden: ([\\s\\S]+)$",
            "flags": "",
            "key": "ui.pattern_a49a65e06d6d4f43"
          },
          {
            "source": "^Geoportal Hessen konnte nicht abgefragt werden: ([\\s\\S]+)$",
            "flags": "",
            "key": "ui.pattern_fc39efe1b7fe8423"
          },
          {
            "source": "^Geoportal-Antwort konnte nicht gelesen werden: ([\\s\\S]+)$",
            "flags": "",
            "key": "ui.pattern_4eb14a6634b80e7b"
          },
          {
            "source": "^App-Konfiguration konnte nicht geladen werden: ([\\s\\S]+)$",
            "flags": "",
            "key": "ui.pattern_928e4a16340f2a1b"
          },
          {
            "source": "^App-Konfiguration konnte nicht gelesen werden: ([\\s\\S]+)$",
            "flags": "",
            "key": "ui.pattern_d25334c5837b6574"
          },
          {
            "source": "^App-Konfiguration HTTP (\\d+): ([\\s\\S]*)$",
            "flags": "",
            "key": "ui.pattern_06b38799f82ac854"
          },
          {
            "source": "^App-Konfiguration ist kein gültiges JSON: ([\\s\\S]+)$",
            "flags": "",
            "key": "ui.pattern_db9fe8d43640a557"
          },
          {
            "source": "^Fehlendes Argument „(.+)“ für den Befehl „(.+)“\\.$",
            "flags": "",
            "key": "ui.pattern_d1b79ba0f8dd828f"
          },
          {
            "source": "^Unbekannter Befehl „(.+)“\\.$",
            "flags": "",
            "key": "ui.pattern_800fed4371fa42f0"
          }
        ]
      },
      "legacyKeys": [
        "Google Desktop-Client-ID fehlt im Windows-Build.",
        "Google Desktop-Client-Secret fehlt im Windows-Build.",
        "Google-Anmeldung wurde nach 180 Sekunden abgebrochen.",
        "Ungültige OAuth-Antwort.",
        "OAuth-Callback ohne Pfad.",
        "OAuth-State stimmt nicht überein.",
        "Google hat keinen Autorisierungscode geliefert.",
        "Bitte genau eine Freigabe im Google Picker auswählen.",
        "Keine gespeicherte Google-Anmeldung vorhanden.",
        "Gespeicherte Google-Anmeldung ist veraltet. Bitte Google Drive neu verbinden.",
        "Gespeicherte Google-Anmeldung gehört zu einer anderen Desktop-Client-ID.",
        "Ungültige Hessen-Geoportal-URL.",
        "Nur HTTPS-Abfragen an das Geoportal Hessen sind erlaubt.",
        "Ungültiger externer Link.",
        "Nur HTTP/HTTPS-Links dürfen extern geöffnet werden.",
        "Ungültige Bildgröße oder JPEG-Qualität.",
        "Ungültiger Drive-Cache-Pfad."
      ]
    }
  },
  legacyAliases: {
    "Google Desktop-Client-ID fehlt im Windows-Build.": "ui.legacy_0382af0abb7bc177",
    "Google Desktop-Client-Secret fehlt im Windows-Build.": "ui.legacy_d94a62f4a0e03dde",
    "Google-Anmeldung wurde nach 180 Sekunden abgebrochen.": "ui.legacy_e7c9ef46ad4db763",
    "Ungültige OAuth-Antwort.": "ui.legacy_9b4f27fce4f0f77f",
    "OAuth-Callback ohne Pfad.": "ui.legacy_5413b8bad6727911",
    "OAuth-State stimmt nicht überein.": "ui.legacy_9f40a258cafed551",
    "Google hat keinen Autorisierungscode geliefert.": "ui.legacy_95f0da5df878fd63",
    "Bitte genau eine Freigabe im Google Picker auswählen.": "ui.legacy_aeba76ef90db9ddd",
    "Keine gespeicherte Google-Anmeldung vorhanden.": "ui.legacy_5d0becdcc647a287",
    "Gespeicherte Google-Anmeldung ist veraltet. Bitte Google Drive neu verbinden.": "ui.legacy_1214a9cab52eb3b5",
    "Gespeicherte Google-Anmeldung gehört zu einer anderen Desktop-Client-ID.": "ui.legacy_7b88ce4474432e89",
    "Ungültige Hessen-Geoportal-URL.": "ui.legacy_dbb938bd4836d92a",
    "Nur HTTPS-Abfragen an das Geoportal Hessen sind erlaubt.": "ui.legacy_5336d80210804e57",
    "Ungültiger externer Link.": "ui.legacy_55963bf0dabc2c39",
    "Nur HTTP/HTTPS-Links dürfen extern geöffnet werden.": "ui.legacy_083a4b3d62708305",
    "Ungültige Bildgröße oder JPEG-Qualität.": "ui.legacy_7ef5d7f21cd1e821",
    "Ungültiger Drive-Cache-Pfad.": "ui.legacy_146664571db9011f"
  },
  categories: Object.fromEntries(CATEGORY_IDS.map((id) => [id, categoryLabels(id)])),
};
