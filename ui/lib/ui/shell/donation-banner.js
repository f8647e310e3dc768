// The shared donation banner: a strip at the bottom of the window, shown at start and then every
// `intervalMs` for `visibleMs`. Installs window.CorvaneDonationBanner.
// Inline mode makes it the last row of the body's flex column (it pushes the content up and its
// height is published as --bottom-banner-height); overlay mode slides it over the content.
(function () {
  'use strict';

  const BANNER_ID = 'corvane-donation-banner';
  const DEFAULT_MESSAGE =
    'If this app is helpful to you, a small donation\u2014by card or PayPal\u2014helps us keep improving it and keep it free for everyone.';
  const DEFAULTS = Object.freeze({
    donateUrl: '',
    intervalMs: 1800000,
    visibleMs: 60000,
    mode: 'inline',
    message: DEFAULT_MESSAGE,
    title: 'Your support makes a difference',
    donateButtonLabel: 'Make a donation',
    closeLabel: 'Close',
    regionLabel: 'Donation reminder',
  });
  const SVG_NS = 'http://www.w3.org/2000/svg';

  let config = Object.assign({}, DEFAULTS);
  let banner = null;
  let repeatTimer = null;
  let hideTimer = null;
  let resizeWired = false;

  function text(value) {
    return value === undefined || value === null ? '' : String(value);
  }

  // A time in milliseconds: a positive finite number, else the fallback. A zero or broken interval
  // would otherwise make the banner flash on every tick.
  function duration(value, fallback) {
    const n = Number(value);
    return Number.isFinite(n) && n > 0 ? n : fallback;
  }

  function firstGiven(...values) {
    for (const v of values) {
      if (v !== undefined && v !== null && v !== '') return v;
    }
    return undefined;
  }

  // Defaults, overlaid with the previous configuration, overlaid with the options.
  function configure(options) {
    const next = Object.assign({}, DEFAULTS, config);
    if (options && typeof options === 'object') {
      for (const key of Object.keys(options)) {
        if (options[key] !== undefined) next[key] = options[key];
      }
    }
    next.mode = next.mode === 'overlay' ? 'overlay' : 'inline';
    next.intervalMs = duration(next.intervalMs, DEFAULTS.intervalMs);
    next.visibleMs = duration(next.visibleMs, DEFAULTS.visibleMs);
    config = next;
    return Object.assign({}, config);
  }

  function isInline() {
    return config.mode !== 'overlay';
  }

  function heartIcon() {
    const svg = document.createElementNS(SVG_NS, 'svg');
    svg.setAttribute('viewBox', '0 0 24 24');
    svg.setAttribute('class', 'corvane-donation-banner-heart');
    svg.setAttribute('aria-hidden', 'true');
    svg.setAttribute('focusable', 'false');
    const path = document.createElementNS(SVG_NS, 'path');
    path.setAttribute(
      'd',
      'M12 21.2 10.6 20C5.4 15.3 2 12.2 2 8.4 2 5.3 4.4 3 7.5 3c1.7 0 3.4.8 4.5 2.1C13.1 3.8 14.8 3 16.5 3 19.6 3 22 5.3 22 8.4c0 3.8-3.4 6.9-8.6 11.6z',
    );
    path.setAttribute('fill', 'currentColor');
    svg.appendChild(path);
    return svg;
  }

  function openExternal(url) {
    const target = text(url).trim();
    if (target) window.open(target, '_blank', 'noopener,noreferrer');
  }

  // (Re)builds the panel inside the banner from the configuration and wires its buttons.
  function buildContent() {
    banner.replaceChildren();
    const panel = document.createElement('div');
    panel.className = 'corvane-donation-banner-panel';
    panel.setAttribute('role', 'alert');

    const heart = document.createElement('span');
    heart.className = 'corvane-donation-banner-icon';
    heart.appendChild(heartIcon());
    panel.appendChild(heart);

    const url = text(config.donateUrl).trim();
    if (url) {
      const link = document.createElement('a');
      link.className = 'corvane-donation-banner-donate btn btn-sm btn-primary';
      link.href = url;
      link.rel = 'noopener noreferrer';
      link.textContent = text(config.donateButtonLabel) || DEFAULTS.donateButtonLabel;
      link.addEventListener('click', (event) => {
        event.preventDefault();
        openExternal(url);
      });
      link.addEventListener('auxclick', (event) => event.preventDefault());
      panel.appendChild(link);
    }

    const words = document.createElement('div');
    words.className = 'corvane-donation-banner-text';
    const title = document.createElement('strong');
    title.className = 'corvane-donation-banner-title';
    title.textContent = text(config.title);
    const message = document.createElement('span');
    message.className = 'corvane-donation-banner-message';
    message.textContent = text(config.message);
    words.append(title, message);
    panel.appendChild(words);

    const closeLabel = text(config.closeLabel) || DEFAULTS.closeLabel;
    const close = document.createElement('button');
    close.type = 'button';
    close.id = 'corvane-donation-banner-close';
    close.className = 'corvane-donation-banner-close';
    close.textContent = '\u00d7';
    close.title = closeLabel;
    close.setAttribute('aria-label', closeLabel);
    close.addEventListener('click', hide);
    panel.appendChild(close);

    banner.appendChild(panel);
  }

  function applyModeAndLabels() {
    banner.classList.add('corvane-donation-banner');
    banner.classList.toggle('corvane-donation-banner-inline', isInline());
    banner.classList.toggle('corvane-donation-banner-overlay', !isInline());
    banner.setAttribute('role', 'region');
    banner.setAttribute('aria-label', text(config.regionLabel) || DEFAULTS.regionLabel);
  }

  function isShown() {
    return !!banner && banner.classList.contains('is-visible');
  }

  function setPageHeight(px) {
    const value = px + 'px';
    // On both the root and the body: the page's base style declares the default on the body too,
    // and the toasts read the body's value.
    for (const el of [document.documentElement, document.body]) {
      el.style.setProperty('--bottom-banner-height', value);
      el.style.setProperty('--corvane-donation-banner-height', value);
    }
  }

  // Inline mode: the banner is as tall as its panel while shown and 0 while hidden, and the page
  // learns that height. Overlay mode covers the content, so the page's reserve stays 0.
  function syncHeight() {
    if (!banner) return;
    if (!isInline()) {
      banner.style.removeProperty('max-height');
      setPageHeight(0);
      return;
    }
    const panel = banner.querySelector('.corvane-donation-banner-panel');
    const height = isShown() && panel ? Math.ceil(panel.getBoundingClientRect().height) : 0;
    banner.style.maxHeight = height + 'px';
    setPageHeight(height);
  }

  function ensureBanner(options) {
    configure(options);
    if (!banner || !banner.isConnected) {
      banner = document.getElementById(BANNER_ID);
      if (!banner) {
        banner = document.createElement('div');
        banner.id = BANNER_ID;
        banner.setAttribute('aria-hidden', 'true');
        document.body.appendChild(banner);
      }
    }
    applyModeAndLabels();
    buildContent();
    if (isInline()) {
      if (!resizeWired) {
        window.addEventListener('resize', syncHeight);
        resizeWired = true;
      }
    }
    syncHeight();
    return banner;
  }

  function afterLayout(fn) {
    requestAnimationFrame(() => requestAnimationFrame(fn));
  }

  function show() {
    if (!banner) return;
    banner.classList.add('is-visible');
    banner.setAttribute('aria-hidden', 'false');
    clearTimeout(hideTimer);
    hideTimer = setTimeout(hide, config.visibleMs);
    afterLayout(syncHeight);
  }

  function hide() {
    if (!banner) return;
    banner.classList.remove('is-visible');
    banner.setAttribute('aria-hidden', 'true');
    if (isInline()) banner.style.maxHeight = '0px';
    clearTimeout(hideTimer);
    hideTimer = null;
    syncHeight();
  }

  function stopRepeating() {
    clearInterval(repeatTimer);
    repeatTimer = null;
  }

  // Shows the banner now and again every intervalMs; a closed banner comes back at the next turn.
  function start(options) {
    ensureBanner(options);
    stopRepeating();
    show();
    repeatTimer = setInterval(show, config.intervalMs);
  }

  function stop() {
    stopRepeating();
    hide();
  }

  function initFromAppInfo(info, options) {
    const i = info && typeof info === 'object' ? info : {};
    const o = options && typeof options === 'object' ? options : {};
    const settings = {
      donateUrl: text(firstGiven(i.donate_url, i.donateUrl, '')),
      message: text(firstGiven(i.donate_invite, i.donateInvite, DEFAULTS.message)),
      donateButtonLabel: text(firstGiven(i.donate_button_label, i.donateButtonLabel, DEFAULTS.donateButtonLabel)),
      visibleMs: firstGiven(i.donation_banner_visible_ms, o.visibleMs, DEFAULTS.visibleMs),
      intervalMs: firstGiven(i.donation_banner_interval_ms, o.intervalMs, DEFAULTS.intervalMs),
    };
    start(Object.assign(settings, o, {
      visibleMs: settings.visibleMs,
      intervalMs: settings.intervalMs,
    }));
  }

  window.CorvaneDonationBanner = { configure, ensureBanner, start, stop, initFromAppInfo };
})();
