// The shared about box: a Bootstrap dialog with the maker's logo, the program's name, version,
// description, notice of rights, web site, tagline and a donate button. Installs
// window.CorvaneAbout. The dialog is built on the first configuration and lives as long as the page.
(function () {
  'use strict';

  const DEFAULT_INVITE =
    'If this app is helpful to you, a small donation\u2014by card or PayPal\u2014helps us keep improving it and keep it free for everyone.';

  const DEFAULTS = Object.freeze({
    appName: 'Application',
    appVersion: '1.0',
    appDescription: '',
    copyright: 'Copyright \u00a9 Corvane Connection. All rights reserved.',
    website: 'https://corvane.example/',
    websiteLabel: 'corvane.example',
    suiteTagline: 'Corvane Connection Suite',
    donateUrl: 'https://donate.corvane.example/',
    donateInvite: DEFAULT_INVITE,
    donateButtonLabel: 'Make a donation',
    aboutTitlePrefix: 'About',
    versionLabel: 'Version {version}',
    closeLabel: 'Close',
    logoUrl: './lib/assets/images/logo-bordered-transparent.svg',
    appIconUrl: '',
    appIconAlt: '',
  });

  let config = null;
  let els = null;
  let modal = null;

  function text(value) {
    return value === undefined || value === null ? '' : String(value);
  }

  // The defaults overlaid with the options; options left undefined keep their default.
  function merged(options) {
    const out = Object.assign({}, DEFAULTS);
    if (options && typeof options === 'object') {
      for (const key of Object.keys(DEFAULTS)) {
        if (options[key] !== undefined && options[key] !== null) out[key] = text(options[key]);
      }
    }
    return out;
  }

  // Opens an address outside the page: a new window without opener and referrer, which the
  // program hands to the system browser. The page itself never navigates.
  function openExternal(url) {
    const target = text(url).trim();
    if (!target) return;
    window.open(target, '_blank', 'noopener,noreferrer');
  }

  function make(tag, className, id) {
    const el = document.createElement(tag);
    if (className) el.className = className;
    if (id) el.id = id;
    return el;
  }

  function build() {
    const root = make('div', 'modal app-secondary-surface corvane-about-modal', 'corvaneAboutModal');
    root.tabIndex = -1;
    root.setAttribute('aria-labelledby', 'corvaneAboutTitle');
    root.setAttribute('aria-hidden', 'true');
    // Look of the page at build time; the page copies the current look again whenever it changes.
    const look = document.body.getAttribute('data-look');
    if (look) root.setAttribute('data-look', look);
    root.classList.toggle('theme-xp', document.body.classList.contains('theme-xp'));

    const dialog = make('div', 'modal-dialog modal-dialog-centered corvane-about-dialog');
    const content = make('div', 'modal-content');

    const header = make('div', 'modal-header');
    const title = make('h2', 'modal-title h5', 'corvaneAboutTitle');
    const headerClose = make('button', 'btn-close');
    headerClose.type = 'button';
    headerClose.setAttribute('data-bs-dismiss', 'modal');
    header.append(title, headerClose);

    const body = make('div', 'modal-body corvane-about-body');
    const logo = make('img', 'corvane-about-logo', 'corvaneAboutLogo');
    logo.alt = 'Corvane Connection';
    const iconWrap = make('div', 'corvane-about-app-icon-wrap', 'corvaneAboutAppIconWrap');
    const icon = make('img', 'corvane-about-app-icon', 'corvaneAboutAppIcon');
    iconWrap.append(icon);
    const name = make('div', 'corvane-about-app-name', 'corvaneAboutAppName');
    const version = make('div', 'corvane-about-version', 'corvaneAboutVersion');
    const description = make('p', 'corvane-about-description', 'corvaneAboutDescription');
    const divider = make('hr', 'corvane-about-divider');
    const copyright = make('div', 'corvane-about-copyright', 'corvaneAboutCopyright');
    const website = make('a', 'corvane-about-website', 'corvaneAboutWebsite');
    website.rel = 'noopener noreferrer';
    const tagline = make('div', 'corvane-about-tagline', 'corvaneAboutTagline');
    const invite = make('p', 'corvane-about-donate-invite', 'corvaneAboutDonateInvite');
    body.append(logo, iconWrap, name, version, description, divider, copyright, website, tagline, invite);

    const footer = make('div', 'modal-footer corvane-about-footer');
    const donate = make('button', 'btn btn-primary corvane-about-donate', 'corvaneAboutDonate');
    donate.type = 'button';
    const close = make('button', 'btn btn-outline-secondary corvane-about-close', 'corvaneAboutClose');
    close.type = 'button';
    close.setAttribute('data-bs-dismiss', 'modal');
    footer.append(donate, close);

    content.append(header, body, footer);
    dialog.append(content);
    root.append(dialog);
    document.body.appendChild(root);

    website.addEventListener('click', (event) => {
      event.preventDefault();
      openExternal(config && config.website);
    });
    // A middle click would open the link in the program's own window: refuse it too.
    website.addEventListener('auxclick', (event) => event.preventDefault());
    donate.addEventListener('click', () => openExternal(config && config.donateUrl));

    els = { root, title, headerClose, logo, iconWrap, icon, name, version, description, copyright, website, tagline, invite, donate, close };
  }

  function setLine(el, value, hideWhenEmpty) {
    el.textContent = value;
    if (hideWhenEmpty) el.hidden = value.trim() === '';
  }

  function refresh() {
    if (!els || !config) return;
    const c = config;
    els.title.textContent = c.aboutTitlePrefix + ' ' + c.appName;
    els.logo.src = c.logoUrl || DEFAULTS.logoUrl;

    if (c.appIconUrl.trim()) {
      els.icon.src = c.appIconUrl;
      els.icon.alt = c.appIconAlt || c.appName;
      els.iconWrap.hidden = false;
    } else {
      els.icon.removeAttribute('src');
      els.icon.alt = '';
      els.iconWrap.hidden = true;
    }

    setLine(els.name, c.appName, false);
    setLine(els.version, c.versionLabel.replace('{version}', () => c.appVersion), false);
    setLine(els.description, c.appDescription, true);
    setLine(els.copyright, c.copyright, false);
    els.website.textContent = c.websiteLabel || c.website;
    if (c.website.trim()) els.website.href = c.website;
    else els.website.removeAttribute('href');
    setLine(els.tagline, c.suiteTagline, false);
    setLine(els.invite, c.donateInvite, true);
    els.donate.textContent = c.donateButtonLabel || DEFAULTS.donateButtonLabel;
    els.donate.disabled = c.donateUrl.trim() === '';
    const closeLabel = c.closeLabel || DEFAULTS.closeLabel;
    els.close.textContent = closeLabel;
    els.headerClose.setAttribute('aria-label', closeLabel);
  }

  // Replaces the whole configuration (earlier ones are forgotten), builds the dialog when needed
  // and shows the new texts.
  function configure(options) {
    config = merged(options);
    if (!els || !els.root.isConnected) build();
    refresh();
    return Object.assign({}, config);
  }

  function show(options) {
    if (options && typeof options === 'object') configure(options);
    else if (!config) configure({});
    else refresh();
    if (!window.bootstrap || !window.bootstrap.Modal) return;
    if (!modal) modal = window.bootstrap.Modal.getOrCreateInstance(els.root);
    modal.show();
  }

  function wireHelpButton(buttonId, options) {
    const button = typeof buttonId === 'string' ? document.getElementById(buttonId) : buttonId;
    if (!button || button.dataset.corvaneAboutWired === 'true') return;
    button.dataset.corvaneAboutWired = 'true';
    button.addEventListener('click', (event) => {
      event.preventDefault();
      show(options);
    });
  }

  window.CorvaneAbout = { configure, show, wireHelpButton };
})();
