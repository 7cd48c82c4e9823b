// The message catalogue: per language its label and its messages by key. German is the source
// language; every key is present in all fourteen languages.
export const CATALOG = {
  languages: {
    de: {
      label: 'Deutsch',
      messages: {
        'about.loading': 'Quarnel wird geladen …',
        'about.hostLine': '{product} {version} · Desktop-Host verbunden',
        'about.noHost': '{product} läuft ohne Desktop-Host.',
      },
    },
    en: {
      label: 'English',
      messages: {
        'about.loading': 'Quarnel is loading …',
        'about.hostLine': '{product} {version} · desktop host connected',
        'about.noHost': '{product} is running without the desktop host.',
      },
    },
    fr: {
      label: 'Français',
      messages: {
        'about.loading': 'Chargement de Quarnel …',
        'about.hostLine': '{product} {version} · hôte de bureau connecté',
        'about.noHost': '{product} fonctionne sans l’hôte de bureau.',
      },
    },
    es: {
      label: 'Español',
      messages: {
        'about.loading': 'Cargando Quarnel …',
        'about.hostLine': '{product} {version} · host de escritorio conectado',
        'about.noHost': '{product} se ejecuta sin el host de escritorio.',
      },
    },
    it: {
      label: 'Italiano',
      messages: {
        'about.loading': 'Caricamento di Quarnel …',
        'about.hostLine': '{product} {version} · host desktop connesso',
        'about.noHost': '{product} è in esecuzione senza l’host desktop.',
      },
    },
    pt: {
      label: 'Português',
      messages: {
        'about.loading': 'A carregar o Quarnel …',
        'about.hostLine': '{product} {version} · anfitrião de ambiente de trabalho ligado',
        'about.noHost': 'O {product} está a ser executado sem o anfitrião de ambiente de trabalho.',
      },
    },
    nl: {
      label: 'Nederlands',
      messages: {
        'about.loading': 'Quarnel wordt geladen …',
        'about.hostLine': '{product} {version} · desktophost verbonden',
        'about.noHost': '{product} draait zonder desktophost.',
      },
    },
    pl: {
      label: 'Polski',
      messages: {
        'about.loading': 'Wczytywanie Quarnel …',
        'about.hostLine': '{product} {version} · połączono z hostem pulpitu',
        'about.noHost': '{product} działa bez hosta pulpitu.',
      },
    },
    ru: {
      label: 'Русский',
      messages: {
        'about.loading': 'Загрузка Quarnel …',
        'about.hostLine': '{product} {version} · настольный хост подключён',
        'about.noHost': '{product} работает без настольного хоста.',
      },
    },
    cs: {
      label: 'Čeština',
      messages: {
        'about.loading': 'Načítání aplikace Quarnel …',
        'about.hostLine': '{product} {version} · desktopový hostitel připojen',
        'about.noHost': '{product} běží bez desktopového hostitele.',
      },
    },
    el: {
      label: 'Ελληνικά',
      messages: {
        'about.loading': 'Φόρτωση του Quarnel …',
        'about.hostLine': '{product} {version} · η εφαρμογή υπολογιστή συνδέθηκε',
        'about.noHost': 'Το {product} εκτελείται χωρίς την εφαρμογή υπολογιστή.',
      },
    },
    tr: {
      label: 'Türkçe',
      messages: {
        'about.loading': 'Quarnel yükleniyor …',
        'about.hostLine': '{product} {version} · masaüstü ana bilgisayarı bağlandı',
        'about.noHost': '{product} masaüstü ana bilgisayarı olmadan çalışıyor.',
      },
    },
    ja: {
      label: '日本語',
      messages: {
        'about.loading': 'Quarnel を読み込んでいます…',
        'about.hostLine': '{product} {version} · デスクトップホストに接続済み',
        'about.noHost': '{product} はデスクトップホストなしで実行されています。',
      },
    },
    et: {
      label: 'Eesti',
      messages: {
        'about.loading': 'Quarneli laadimine …',
        'about.hostLine': '{product} {version} · töölauarakendus on ühendatud',
        'about.noHost': '{product} töötab ilma töölauarakenduseta.',
      },
    },
  },
};
