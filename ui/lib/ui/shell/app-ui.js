// Glue between a program's UI preferences and the shared about box and donation banner.
// Installs window.CorvaneAppUi. Each operation does nothing when the script it feeds
// (about.js, donation-banner.js) is not loaded, so a page works on without them.
(function () {
  'use strict';

  // Page-relative paths of the shared assets; a program's own table is merged over these.
  const DEFAULT_SHARED_UI_PATHS = Object.freeze({
    about_css: './lib/ui/about/about.css',
    about_js: './lib/ui/about/about.js',
    logo: './lib/assets/images/logo.svg',
    logo_bordered_black: './lib/assets/images/logo-bordered-black.svg',
    logo_bordered_transparent: './lib/assets/images/logo-bordered-transparent.svg',
    app_icon: '',
  });

  const DEFAULT_DONATE_BUTTON = 'Make a donation';

  function text(value) {
    return typeof value === 'string' ? value : value === undefined || value === null ? '' : String(value);
  }

  // The caller's lookup of a string id, or the fallback without one. A lookup that answers with
  // the bare id (its way of saying "unknown id") gives the fallback instead, so an id never shows
  // up as text in the box.
  function lookup(translate, id, fallback) {
    if (typeof translate !== 'function') return fallback;
    let found;
    try {
      found = translate(id, fallback);
    } catch (err) {
      return fallback;
    }
    if (typeof found !== 'string') return fallback;
    if (found === id && fallback !== id) return fallback;
    return found;
  }

  function sharedPaths(options) {
    const given = options && options.sharedUiPaths && typeof options.sharedUiPaths === 'object' ? options.sharedUiPaths : {};
    return Object.assign({}, DEFAULT_SHARED_UI_PATHS, given);
  }

  // Sets `key` on `target` only when the preference is a non-empty text, so the box keeps its own
  // default otherwise.
  function setIfGiven(target, key, value) {
    const v = text(value).trim();
    if (v) target[key] = text(value);
  }

  function configureAboutBox(prefs, options) {
    const about = window.CorvaneAbout;
    if (!about || typeof about.configure !== 'function') return null;
    const p = prefs && typeof prefs === 'object' ? prefs : {};
    const opts = options || {};
    const tr = opts.translate;
    const paths = sharedPaths(opts);

    const config = {
      appName: text(p.app_name).trim() ? text(p.app_name) : document.title,
      appVersion: text(p.app_version).trim() ? text(p.app_version) : '1.0',
      appDescription: lookup(tr, 'app.description', text(p.app_description)),
      donateInvite: lookup(tr, 'about.donateInvite', text(p.donate_invite)),
      donateButtonLabel: lookup(tr, 'about.donateButton', text(p.donate_button_label) || DEFAULT_DONATE_BUTTON),
      aboutTitlePrefix: lookup(tr, 'about.titlePrefix', 'About'),
      versionLabel: lookup(tr, 'about.version', 'Version {version}'),
      closeLabel: lookup(tr, 'common.close', 'Close'),
      logoUrl: text(paths.logo_bordered_transparent) || DEFAULT_SHARED_UI_PATHS.logo_bordered_transparent,
      appIconUrl: text(paths.app_icon) || text(p.app_icon) || text(p.app_icon_url) || '',
      appIconAlt: text(p.app_name),
    };
    setIfGiven(config, 'copyright', p.copyright);
    setIfGiven(config, 'website', p.website);
    setIfGiven(config, 'websiteLabel', p.website_label);
    setIfGiven(config, 'suiteTagline', p.suite_tagline);
    setIfGiven(config, 'donateUrl', p.donate_url);

    about.configure(config);
    return config;
  }

  function configureDonationBanner(prefs, options) {
    const banner = window.CorvaneDonationBanner;
    if (!banner || typeof banner.initFromAppInfo !== 'function') return null;
    const p = prefs && typeof prefs === 'object' ? prefs : {};
    const opts = options || {};
    const tr = opts.translate;

    const info = Object.assign({}, p, {
      donate_invite: lookup(tr, 'about.donateInvite', text(p.donate_invite)),
      donate_button_label: lookup(tr, 'about.donateButton', text(p.donate_button_label) || DEFAULT_DONATE_BUTTON),
    });
    const bannerOptions = {
      mode: opts.mode || 'inline',
      title: lookup(tr, 'donation.title', 'Your support makes a difference'),
      closeLabel: lookup(tr, 'donation.close', 'Close'),
      regionLabel: lookup(tr, 'donation.region', 'Donation reminder'),
    };
    // Any further option of the caller goes to the banner as it is; the paths and the lookup
    // are ours.
    for (const key of Object.keys(opts)) {
      if (key === 'sharedUiPaths' || key === 'translate' || key === 'mode') continue;
      bannerOptions[key] = opts[key];
    }
    banner.initFromAppInfo(info, bannerOptions);
    return { info, options: bannerOptions };
  }

  function initSharedAppUi(prefs, options) {
    configureAboutBox(prefs, options);
    if (!prefs || prefs.show_donation_banner !== false) configureDonationBanner(prefs, options);
  }

  function showAboutBox() {
    const about = window.CorvaneAbout;
    if (about && typeof about.show === 'function') about.show();
  }

  window.CorvaneAppUi = {
    DEFAULT_SHARED_UI_PATHS,
    configureAboutBox,
    configureDonationBanner,
    initDonationBanner: configureDonationBanner,
    initSharedAppUi,
    showAboutBox,
  };
})();
