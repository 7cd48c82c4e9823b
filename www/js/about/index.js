// The about page: version, host, the project's web site and the help.
import { onViewShown } from '../shell/index.js';
import { fillAboutPage } from './about-page.js';
import { ABOUT_VIEW } from './about-view.js';

export const views = { about: ABOUT_VIEW };

export function install() {
  onViewShown('about', () => fillAboutPage());
}

export function load() {
  fillAboutPage();
}
